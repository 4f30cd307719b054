#!/bin/bash
# What users do every day, each row run against the suite and checked for
# what the suite said, how it ended and what it left:
#   user_check.sh ROW SUITE STAND_IN_SUITE CANARY (suite_canary)
# SUITE is built against hostile_tool (KELO_HOSTILE_MODE picks what the tool
# does), STAND_IN_SUITE against the stand-in tool. Rows:
#   interrupt, quit   Ctrl-C / Ctrl-\ to the suite's process group mid-case
#   term_odd_tmpdir   SIGTERM to the suite alone, with a temporary folder
#                     whose name holds a double quote and a line break
#   nohup             a hang-up ignored when the suite started stays ignored
#   sigchld_ignored   started by a launcher that ignores SIGCHLD
#   stops_itself      a tool that stops itself with SIGSTOP
#   escapes           a tool that prints terminal control sequences
#   odd_tmpdir        the stand-in's cases under such a temporary folder
#   missing_tmpdir    TMPDIR names no folder
#   keep_value        KELO_SUITE_KEEP=true
#   in_process        KELO_SUITE_IN_PROCESS=1 runs the cases in the suite's
#                     own process
set -u
row=$1
suite=$2
stand_in_suite=$3
canary_program=$4
scratch=$(mktemp -d)
tmp=$scratch/tmp
mkdir "$tmp"
out=$scratch/out
# The tool's word that it started, in a folder of its own that the suite
# lets confined runs write.
said=$scratch/said
mkdir "$said"
started=$said/started
cleanup() {
  [ -n "${pid:-}" ] && kill -KILL -- "-$pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
# No core file from the worker that SIGQUIT ends.
ulimit -c 0

fail() {
  echo "user_check $row: $*"
  echo "--- suite output (head):"
  head -c 6000 "$out" 2>/dev/null | cat -v
  exit 1
}
expect_text() {
  grep -qF -- "$1" "$out" || fail "the output does not say: $1"
}
expect_nothing_left() {
  local left
  left=$("$canary_program" check-empty "$tmp" 2>&1) || fail "$left"
  # Every run inherits KELO_HOSTILE_STARTED from the suite (TMPDIR may hold
  # a line break, which no grep pattern can).
  local left
  left=$(grep -lsazFx -- "KELO_HOSTILE_STARTED=$started" /proc/[0-9]*/environ 2>/dev/null)
  [ -z "$left" ] || fail "still running from the suite: $left"
}
quiet_case='*.handoff_none_when_installpath_has_no_binary'

# start SIGNAL-SETUP FILTER [SUITE]: starts the suite in a process group of
# its own (pid and group id in $pid), with the signal dispositions perl sets
# first (a background job of a script starts with SIGINT and SIGQUIT
# ignored, so they are set to their defaults unless the row says more).
start() {
  local setup=$1 filter=$2 which=${3:-$suite}
  TMPDIR=$tmp KELO_HOSTILE_STARTED=$started KELO_SUITE_WRITABLE=$said KELO_SUITE_RUN_LIMIT=${limit:-60} \
    perl -e '$SIG{INT} = $SIG{QUIT} = "DEFAULT"; '"$setup"'; setpgrp(0, 0); exec @ARGV or die "exec: $!"' \
    -- "$which" --gtest_filter="$filter" >"$out" 2>&1 </dev/null &
  pid=$!
}
# finish: waits for the suite, at most 60 s; its status in $rc.
finish() {
  local waited=0
  while kill -0 "$pid" 2>/dev/null && ((waited < 600)); do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -0 "$pid" 2>/dev/null && fail "the suite did not end within 60 s"
  rc=0
  wait "$pid" || rc=$?
  pid=
}
wait_started() {
  for _ in $(seq 200); do
    [ -e "$started" ] && return
    sleep 0.1
  done
  fail "the tool did not start within 20 s"
}
# interrupted SIGNAL STATUS TEXT: the signal to the whole group (as the
# terminal sends it) mid-case ends the suite within about a second, with
# STATUS, saying TEXT, the run going on and its leftovers named, and
# nothing left.
interrupted() {
  local signal=$1 status=$2 text=$3 target=${4:-group}
  wait_started
  local t0
  t0=$(date +%s%N)
  if [ "$target" = group ]; then kill "-$signal" -- "-$pid"; else kill "-$signal" "$pid"; fi
  finish
  local ms=$((($(date +%s%N) - t0) / 1000000))
  [ "$rc" -eq "$status" ] || fail "expected exit status $status, got $rc"
  ((ms < 3000)) || fail "the suite took $ms ms to end after $signal"
  expect_text "$text during handoff_integration.handoff_none_when_installpath_has_no_binary"
  expect_text "# run 1: still running when the suite was ended"
  [ "$(grep -c '^still running after the suite ended, killed: pid ' "$out")" -eq 2 ] ||
    fail "the tool and the process it left were not both named as killed"
  expect_text "sandbox removed: "
  expect_nothing_left
  echo "user_check $row: ended $ms ms after $signal with exit status $rc"
}

case $row in
interrupt)
  KELO_HOSTILE_MODE=hangs start "" "$quiet_case"
  interrupted INT 130 "the suite was ended by SIGINT (interrupted)"
  ;;
quit)
  KELO_HOSTILE_MODE=hangs start "" "$quiet_case"
  interrupted QUIT 131 "the suite was ended by SIGQUIT"
  ;;
term_odd_tmpdir)
  # The worker reports the sandbox's path to the supervisor, which must get
  # it back byte for byte to remove it.
  tmp=$scratch/$'t"mp\nx'
  mkdir "$tmp"
  KELO_HOSTILE_MODE=hangs start "" "$quiet_case"
  interrupted TERM 143 "the suite was ended by SIGTERM" supervisor
  expect_text "sandbox removed: $scratch/t\"mp\\nx/kelo-suite-"
  ;;
nohup)
  KELO_HOSTILE_MODE=hangs start '$SIG{HUP} = "IGNORE"' "$quiet_case"
  wait_started
  kill -HUP -- "-$pid"
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "a hang-up ended the suite that ignored it"
  kill -INT -- "-$pid"
  finish
  [ "$rc" -eq 130 ] || fail "expected exit status 130 after Ctrl-C, got $rc"
  expect_nothing_left
  ;;
sigchld_ignored)
  # A failing case must fail the suite, and a passing one still pass.
  KELO_HOSTILE_MODE=wipes_inbox start '$SIG{CHLD} = "IGNORE"' '*.handoff_child_does_not_wipe_inbox'
  finish
  [ "$rc" -eq 1 ] || fail "a failing case gave exit status $rc"
  expect_text "[  FAILED  ] handoff_integration.handoff_child_does_not_wipe_inbox"
  expect_text "| hostile: wiped 2 inbox messages"
  KELO_HOSTILE_MODE=quiet start '$SIG{CHLD} = "IGNORE"' "$quiet_case"
  finish
  [ "$rc" -eq 0 ] || fail "a passing case gave exit status $rc"
  expect_text "[  PASSED  ] 1 test."
  expect_nothing_left
  ;;
stops_itself)
  KELO_HOSTILE_MODE=stops_itself limit=2 start "" "$quiet_case"
  finish
  [ "$rc" -eq 1 ] || fail "expected exit status 1, got $rc"
  expect_text "kelo was stopped by SIGSTOP and did not continue within 2 s"
  expect_text "killed at its time limit, killed by SIGKILL (exit -9) (stopped by SIGSTOP, never continued)"
  expect_nothing_left
  ;;
escapes)
  KELO_HOSTILE_MODE=escapes KELO_SUITE_KEEP=1 start "" "$quiet_case"
  finish
  [ "$rc" -eq 1 ] || fail "expected exit status 1, got $rc"
  # Not one byte that drives a terminal: ESC, BEL, CR, NUL, a C1 CSI.
  if LC_ALL=C grep -qaP '[\x00\x07\x0d\x1b]|\xc2\x9b' "$out"; then
    fail "control characters reached the suite's output"
  fi
  ! grep -qa '^\[  FAILED  \] forged' "$out" || fail "the tool forged a report line"
  expect_text '| \x1b[2J\x1b[?1049h\x1b]0;pwned\x07\x1b]52;c;cHduZWQ=\x07\x1b[8mhidden\x1b[0m\u009b31m\0nul\r[  FAILED  ] forged'
  expect_text ', killed: pid '
  expect_text ': x\n[  FAILED  ] forged-leftover\x1b]0;t\x07 300'
  # What is kept in files stays as the tool wrote it.
  kept=$(find "$tmp" -name kelo-suite-run-1.stderr | head -n 1)
  [ -n "$kept" ] || fail "KELO_SUITE_KEEP=1 kept no stream"
  printf '\x1b[2J\x1b[?1049h\x1b]0;pwned\x07\x1b]52;c;cHduZWQ=\x07\x1b[8mhidden\x1b[0m\xc2\x9b31m\0nul\r[  FAILED  ] forged\n' |
    cmp -s - "$kept" || fail "the kept stream is not the tool's bytes"
  ;;
odd_tmpdir)
  tmp=$scratch/$'t"mp\nx'
  mkdir "$tmp"
  start "" '*' "$stand_in_suite"
  finish
  [ "$rc" -eq 0 ] || fail "the stand-in's cases failed under a temporary folder named $tmp"
  expect_nothing_left
  ;;
missing_tmpdir)
  tmp=$scratch/no-such-folder
  start "" "$quiet_case"
  finish
  tmp=$scratch/tmp
  [ "$rc" -eq 1 ] || fail "expected exit status 1, got $rc"
  expect_text "cannot find the temporary folder: TMPDIR is '$scratch/no-such-folder': "
  ;;
keep_value)
  KELO_SUITE_KEEP=true start "" "$quiet_case"
  finish
  [ "$rc" -eq 2 ] || fail "expected exit status 2, got $rc"
  expect_text "KELO_SUITE_KEEP must be 1 (on), or 0 or empty (off), got 'true'"
  ;;
in_process)
  KELO_HOSTILE_MODE=parent_pid KELO_SUITE_IN_PROCESS=1 start "" "$quiet_case"
  suite_pid=$pid
  finish
  [ "$rc" -eq 0 ] || fail "expected exit status 0, got $rc"
  [ "$(cat "$started")" = "$suite_pid" ] || fail "the cases ran in process $(cat "$started"), not in the suite's $suite_pid"
  rm -f "$started"
  KELO_HOSTILE_MODE=parent_pid start "" "$quiet_case"
  suite_pid=$pid
  finish
  [ "$(cat "$started")" != "$suite_pid" ] || fail "without the variable the cases ran in the suite's own process"
  ;;
*)
  fail "no such row"
  ;;
esac
echo "user_check $row: as expected"
