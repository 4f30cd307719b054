#!/bin/bash
# A Windows tool that leaves processes behind, run against its own suite
# under Wine: nothing it started may still be running afterwards. Each
# child it leaves writes a marker file after 3 s if it is still alive, so
# the check waits past that and requires the marker folder to stay empty.
#   leaves_children: the case's end must end a plain and a detached child
#     and name both ("still running at the end of the case, killed: …").
#   kills_suite: the tool terminates the suite mid-case; the suite's exit
#     status must be the kill's, and the case's job must take the child
#     with it although nobody was left to end the case.
# Usage: win_check.sh leaves_children|kills_suite SUITE.exe WINE_RUN PREFIX
set -u
mode=$1
suite=$2
wine_run=$3
prefix=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/markers"

complain() {
  echo "win_check $mode: $*"
  echo "--- suite output:"
  head -c 6000 "$work/out"
  exit 1
}

# Runs a case that runs the tool once and needs no install folder; the
# suite's exit status in $status. The variables reach the tool through the
# suite's environment, Windows paths on Wine's drive for the root folder.
status=0
KELO_HOSTILE_MARKERS="Z:$work/markers" KELO_HOSTILE_HOME="Z:$work/home" \
  "$wine_run" "$prefix" "$suite" --gtest_filter='*.handoff_none_when_zib_plexar_missing' \
  >"$work/out" 2>&1 || status=$?

# A killed suite's sandbox, which no supervisor removes on Windows: the
# tool wrote its HOME (C:\...) down; on Wine's C: drive it is in the prefix.
clear_left_sandbox() {
  [ -s "$work/home" ] || return 0
  local home
  home=$(tr -d '\r\n' <"$work/home")
  case $home in
    [Cc]:\\*kelo-suite-*) ;;
    *) return 0 ;;
  esac
  local on_disk
  on_disk="$prefix/drive_c/$(printf '%s' "${home#?:\\}" | tr '\\' /)"
  if [ -d "$on_disk" ]; then
    rm -rf "$on_disk"
    echo "win_check $mode: removed the sandbox the killed suite left: $home"
  fi
}

if [ "$mode" = kills_suite ]; then
  clear_left_sandbox
  # Terminated with -9, the suite's code for a killed process on Windows,
  # of which Wine's loader exits with the low byte.
  [ "$status" -eq 247 ] || complain "expected exit status 247 (the suite terminated with -9), got $status"
  if grep -q 'tests ran' "$work/out"; then
    complain "the suite got to its summary: it was not killed mid-case"
  fi
elif [ "$mode" = leaves_children ]; then
  [ "$status" -eq 0 ] || complain "expected the case to pass (exit status 0), got $status"
else
  complain "unknown mode"
fi

sleep 6
alive=$(ls -A "$work/markers")
[ -z "$alive" ] || complain "still running 6 s after the suite ended (their markers): $alive"

if [ "$mode" = leaves_children ]; then
  named=$(grep -c '^still running at the end of the case, killed: pid [0-9]*: .*hostile_win_leaves_children\.exe' \
    "$work/out")
  [ "$named" -eq 2 ] || complain "expected the case to name its 2 leftover processes, it named $named"
fi
echo "win_check $mode: nothing the tool started outlived the suite"
