#!/bin/bash
# The Windows hostile tool in a mode that leaves processes behind, run
# against the suite built on it under Wine: nothing it started may still be running afterwards. Each
# child it leaves writes a marker file after 3 s if it is still alive, so
# the check waits past that and requires the marker folder to stay empty.
#   leaves_children: the case's end must end a plain and a detached child
#     and name both ("still running at the end of the case, killed: …");
#     the supervisor stays silent, and a failing case's exit status
#     reaches the caller unchanged.
#   kills_suite: the tool terminates the suite's worker mid-case; the
#     supervisor must say what ended it and during which case, show the run
#     that was going on and remove the case's sandbox, and the suite's exit
#     status must be the kill's; the case's job must take the child with it
#     although nobody was left to end the case.
#   waits_on_child, spins: the tool never ends; the run ceiling (2 s here)
#     must end it and say, from the Windows process information, that it
#     was waiting with its child still running, or spinning on the CPU, and
#     take the child with it.
# Usage: win_check.sh leaves_children|kills_suite|waits_on_child|spins SUITE.exe WINE_RUN PREFIX
set -u
mode=$1
# Every run of the tool, and every child it starts, inherits the mode.
export KELO_HOSTILE_MODE=$mode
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
case $mode in
  waits_on_child | spins) export KELO_SUITE_RUN_LIMIT=2 ;;
esac
KELO_HOSTILE_MARKERS="Z:$work/markers" KELO_HOSTILE_HOME="Z:$work/home" \
  "$wine_run" "$prefix" "$suite" --gtest_filter='*.handoff_none_when_zib_plexar_missing' \
  >"$work/out" 2>&1 || status=$?

# The output of a Windows program ends its lines with CR LF.
tr -d '\r' <"$work/out" >"$work/said"

if [ "$mode" = kills_suite ]; then
  # Terminated with -9, the suite's code for a killed process on Windows,
  # which the supervisor exits with too; Wine's loader exits with its low
  # byte.
  [ "$status" -eq 247 ] || complain "expected exit status 247 (the suite terminated with -9), got $status"
  if grep -q 'tests ran' "$work/said"; then
    complain "the suite got to its summary: it was not killed mid-case"
  fi
  grep -qxF 'the suite was ended by exit code 4294967287 (-9) during handoff_integration.handoff_none_when_zib_plexar_missing' \
    "$work/said" || complain "the supervisor did not say what ended the suite"
  grep -q "& '[^']*hostile_tool\.exe' list  # run 1: still running when the suite was ended\$" \
    "$work/said" || complain "no repro line for the run that was going on"
  # The tool wrote its HOME, the sandbox (C:\...), down; on Wine's C: drive
  # it is in the prefix.
  [ -s "$work/home" ] || complain "the tool did not write its HOME down"
  home=$(tr -d '\r\n' <"$work/home")
  case $home in
    [Cc]:\\*kelo-suite-*) ;;
    *) complain "the tool's HOME is no sandbox: $home" ;;
  esac
  grep -qxF "sandbox removed: $home" "$work/said" ||
    complain "the supervisor did not name the case's sandbox as removed"
  on_disk="$prefix/drive_c/$(printf '%s' "${home#?:\\}" | tr '\\' /)"
  [ ! -e "$on_disk" ] || complain "the sandbox is still there: $on_disk"
elif [ "$mode" = waits_on_child ] || [ "$mode" = spins ]; then
  [ "$status" -eq 1 ] || complain "expected the case to fail (exit status 1), got $status"
  expect_line() {
    grep -qF -- "$1" "$work/said" || complain "the ceiling's failure does not say: $1"
  }
  expect_line 'kelo did not exit within 2 s'
  expect_line 'asked of kelo: list; ended by the suite after '
  expect_line 'output not growing: nothing written in its last 1.00 s'
  # The job also holds the console host the system starts for the tool
  # (conhost.exe), listed with the rest.
  if [ "$mode" = waits_on_child ]; then
    expect_line 'kelo when it was ended: waiting (pid '
    expect_line 'processes it started, still there ('
    grep -qE '^  waiting \(pid [0-9]+\); CPU time [0-9.]+ s of [0-9.]+ s: .*hostile_tool\.exe$' \
      "$work/said" || complain "the ceiling's failure does not name the waiting child"
  else
    grep -qE '^kelo when it was ended: spinning \(pid [0-9]+\); CPU time [0-9.]+ s of [0-9.]+ s$' \
      "$work/said" || complain "the ceiling's failure does not say the tool was spinning"
    ! grep -qF 'hostile_tool.exe' <(sed -n '/^processes it started/,/^$/p' "$work/said") ||
      complain "the spinning tool started nothing, yet a child is named"
  fi
elif [ "$mode" = leaves_children ]; then
  [ "$status" -eq 0 ] || complain "expected the case to pass (exit status 0), got $status"
  # A worker that ends by itself leaves the supervisor nothing to say.
  if grep -q 'the suite was ended by' "$work/said"; then
    complain "the supervisor explained a worker that ended by itself"
  fi
else
  complain "unknown mode"
fi

sleep 6
alive=$(ls -A "$work/markers")
[ -z "$alive" ] || complain "still running 6 s after the suite ended (their markers): $alive"

if [ "$mode" = leaves_children ]; then
  named=$(grep -c '^still running at the end of the case, killed: pid [0-9]*: .*hostile_tool\.exe' \
    "$work/out")
  [ "$named" -eq 2 ] || complain "expected the case to name its 2 leftover processes, it named $named"
  # A failing case's exit status comes through the supervisor unchanged:
  # the tool prints nothing, so the trampoline case misses its marker.
  status=0
  "$wine_run" "$prefix" "$suite" --gtest_filter='*.trampoline_forwards_to_new_binary' \
    >"$work/out" 2>&1 || status=$?
  [ "$status" -eq 1 ] || complain "expected the failing case's exit status 1, got $status"
  grep -q "HANDOFF: trampoline ->' marker proving exec happened" "$work/out" ||
    complain "the trampoline case did not fail through its own check"
  if grep -q 'the suite was ended by' "$work/out"; then
    complain "the supervisor explained a worker that ended by itself"
  fi
fi
echo "win_check $mode: nothing the tool started outlived the suite"
