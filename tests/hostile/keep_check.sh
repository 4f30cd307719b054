#!/bin/bash
# KELO_SUITE_KEEP=1 against a tool that floods and fails: the failing case
# keeps its sandboxes (home and install folder), prints their paths and
# writes each run's whole output into them; without the variable nothing is
# left; and a passing case keeps nothing even with it (PASSING_SUITE runs the
# stand-in, against which the case passes).
# Usage: keep_check.sh SUITE PASSING_SUITE, SUITE built against the hostile
# tool, whose mode flood_fail every run here inherits.
set -u
export KELO_HOSTILE_MODE=flood_fail
suite=$1
passing_suite=$2
case_name=trampoline_forwards_to_new_binary
flood_bytes=$((20 << 20))
scratch=$(mktemp -d)
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "keep_check: $*"; echo "--- suite output:"; head -c 4000 "$scratch/out"; exit 1; }

mkdir "$scratch/tmp"
TMPDIR=$scratch/tmp KELO_SUITE_KEEP=1 "$suite" --gtest_filter="*.$case_name" >"$scratch/out" 2>&1 &&
  fail "the case passed against a failing tool"
mapfile -t kept < <(sed -n 's/^kept (KELO_SUITE_KEEP=1): //p' "$scratch/out")
[ "${#kept[@]}" -eq 2 ] || fail "expected 2 kept folders (home, install folder), got ${#kept[@]}"
for dir in "${kept[@]}"; do
  [ -d "$dir" ] || fail "kept folder $dir does not exist"
  [ "$(dirname "$dir")" = "$scratch/tmp" ] || fail "kept folder $dir is not in the temporary folder"
done
run_stem=$(sed -n 's/^run 1 output: \(.*\)\.stdout and \.stderr$/\1/p' "$scratch/out")
[ -n "$run_stem" ] || fail "no line naming run 1's output files"
for stream in stdout stderr; do
  size=$(stat -c %s "$run_stem.$stream" 2>/dev/null) || fail "$run_stem.$stream missing"
  [ "$size" -eq "$flood_bytes" ] || fail "$run_stem.$stream holds $size bytes, not $flood_bytes"
done
grep -q '# run 1: exit 1 after ' "$scratch/out" || fail "no repro line for run 1"

rm -rf "${scratch:?}/tmp"/*
TMPDIR=$scratch/tmp "$suite" --gtest_filter="*.$case_name" >"$scratch/out" 2>&1
grep -q '^kept ' "$scratch/out" && fail "kept a folder without KELO_SUITE_KEEP"
[ -z "$(ls -A "$scratch/tmp")" ] || fail "left without KELO_SUITE_KEEP: $(ls -A "$scratch/tmp")"
rm -rf "${scratch:?}/tmp"/*
TMPDIR=$scratch/tmp KELO_SUITE_KEEP=1 "$passing_suite" --gtest_filter="*.$case_name" >"$scratch/out" 2>&1 ||
  fail "the case failed against the stand-in"
grep -q '^kept ' "$scratch/out" && fail "a passing case kept a folder with KELO_SUITE_KEEP=1"
[ -z "$(ls -A "$scratch/tmp")" ] || fail "a passing case left with KELO_SUITE_KEEP=1: $(ls -A "$scratch/tmp")"
echo "keep_check: kept ${kept[*]}; run 1 output written whole; nothing kept without the variable or by a passing case"
