#!/bin/bash
# A tool that kills the suite's worker in the middle of a case: the
# supervisor must say what ended it and during which case, show the run that
# was going on, end what was left running, remove the case's sandboxes and
# exit non-zero. Usage: kill_check.sh SUITE CANARY (SUITE built against the
# hostile tool; CANARY is suite_canary, which finds what is left)
set -u
suite=$1
canary_program=$2
case_name=trampoline_forwards_to_new_binary
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "kill_check: $*"; echo "--- suite output:"; head -c 6000 "$scratch/out"; exit 1; }

mkdir "$scratch/tmp"
rc=0
KELO_HOSTILE_MODE=kills_suite TMPDIR=$scratch/tmp "$suite" --gtest_filter="*.$case_name" \
  >"$scratch/out" 2>&1 || rc=$?
[ "$rc" -eq 137 ] || fail "expected exit status 137 (128 + SIGKILL), got $rc"
grep -qF "the suite was ended by SIGKILL during handoff_integration.$case_name" "$scratch/out" ||
  fail "the supervisor did not say what ended the suite"
grep -q "/kelo-suite-.*' whoami </dev/null  # run 1: still running when the suite was ended" \
  "$scratch/out" || fail "no repro line for the run that was going on"
grep -q '^still running after the suite ended, killed: pid ' "$scratch/out" ||
  fail "the supervisor named no leftover process"
grep -q '^sandbox removed: ' "$scratch/out" || fail "the supervisor named no removed sandbox"
left=$("$canary_program" check-empty "$scratch/tmp" 2>&1) || fail "$left"
# Nothing the case started may still run: every run carries its sandbox
# home in its environment.
left=$(grep -lsaz -- "^HOME=$scratch/tmp/" /proc/[0-9]*/environ 2>/dev/null)
[ -z "$left" ] || fail "still running with a sandbox home: $left"
echo "kill_check: the supervisor explained the killed worker, ended its leftovers and removed its sandboxes"
