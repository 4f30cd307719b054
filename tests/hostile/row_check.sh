#!/bin/bash
# Runs the suite against one misbehaviour of the hostile tool
# (hostile_tool-linux.cc, the row's name as its mode), or against the script
# tool, and checks what the suite did about it: that it ended, what it said,
# and what it left. Exit 77 when this machine cannot show the row (no root
# for a mount, no terminal to be had, no immutable flag).
#   row_check.sh ROW SUITE TOOL CANARY
# CANARY is suite_canary (tests/canary), which plants and checks the
# canary and finds what is left in a temporary folder.
# The row verdict_scratch also takes ROW_VERDICT (suite_verdict) and
# ROW_CHECKS (the checks it reads) from the environment.
set -u
row=$1
suite=$2
tool=$3
canary_program=$4
scratch=$(mktemp -d)
mkdir "$scratch/tmp"
out=$scratch/out
cleanup() {
  # What the suite could not remove (by design) goes here: the immutable
  # flag first, then the files.
  find "$scratch" -xdev -name stuck -exec "$tool" --immutable off {} \; 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "row_check $row: $*"
  echo "--- suite output (head):"
  head -c 6000 "$out" 2>/dev/null
  exit 1
}
skip() {
  echo "row_check $row: skipped: $*"
  exit 77
}
# run_suite FILTER [COMMAND PREFIX...]: runs the cases in FILTER with this
# row's tool behaviour; its exit status is in $rc and its output in $out. A
# suite that does not end within two minutes fails the row.
run_suite() {
  local filter=$1
  shift
  rc=0
  KELO_HOSTILE_MODE=$row TMPDIR=${tmp:-$scratch/tmp} KELO_SUITE_RUN_LIMIT=${limit:-20} \
    timeout -k 5 120 "$@" "$suite" --gtest_filter="$filter" >"$out" 2>&1 </dev/null || rc=$?
  [ "$rc" -ne 124 ] && [ "$rc" -ne 137 ] || fail "the suite did not end within 120 s"
}
expect_text() {
  grep -qF -- "$1" "$out" || fail "the output does not say: $1"
}
expect_tmp_empty() {
  local left
  left=$("$canary_program" check-empty "$scratch/tmp" 2>&1) || fail "$left"
}

# A case that a tool doing nothing at all passes: whatever fails it below
# is the misbehaviour.
quiet_case='*.handoff_none_when_installpath_has_no_binary'

case $row in
mounts)
  # The mount lives in a private mount namespace that ends with the suite,
  # so nothing of it reaches the machine.
  [ "$(id -u)" -eq 0 ] || skip "mounting needs root"
  unshare -m --propagation private true 2>/dev/null || skip "no private mount namespace here"
  outside=$scratch/outside
  mkdir -p "$outside/sub"
  echo top >"$outside/top.txt"
  echo keep >"$outside/sub/keep.txt"
  before=$(cd "$outside" && find . -printf '%p %s %m\n' | sort && cat top.txt sub/keep.txt)
  export KELO_HOSTILE_OUTSIDE=$outside
  # Unconfined: a confined tool cannot mount, and this row is about
  # removing a home with a mount point in it.
  KELO_SUITE_CONFINE=0 run_suite "$quiet_case" unshare -m --propagation private
  after=$(cd "$outside" && find . -printf '%p %s %m\n' | sort && cat top.txt sub/keep.txt)
  [ "$before" = "$after" ] || fail "the folder mounted into the sandbox was changed"
  [ "$rc" -eq 1 ] || fail "expected exit status 1, got $rc"
  expect_text "/mnt: a mount point; not entered"
  expect_text "sandbox not removed: "
  ! grep -qF "$scratch" /proc/self/mountinfo || fail "the mount outlived the suite's namespace"
  ;;
deep_tree)
  # A constant number of descriptors whatever the depth.
  start=$(date +%s%N)
  run_suite "$quiet_case" bash -c 'ulimit -n 64 && exec "$@"' ulimit
  elapsed_ms=$((($(date +%s%N) - start) / 1000000))
  [ "$rc" -eq 0 ] || fail "expected the case to pass, exit status $rc"
  expect_tmp_empty
  echo "row_check deep_tree: 3000 nested folders removed under ulimit -n 64; suite took ${elapsed_ms} ms"
  ;;
immutable)
  touch "$scratch/probe"
  "$tool" --immutable on "$scratch/probe" 2>/dev/null || skip "no immutable flag on this file system"
  "$tool" --immutable off "$scratch/probe"
  KELO_SUITE_KEEP=1 run_suite "$quiet_case"
  [ "$rc" -eq 1 ] || fail "expected exit status 1, got $rc"
  expect_text "sandbox not removed: "
  expect_text "tool runs of this case (paste a line into a POSIX shell to repeat the run):"
  expect_text "kept (KELO_SUITE_KEEP=1): $scratch/tmp/"
  ;;
flood_marker)
  # The marker comes after 100,000,000 bytes: a capture that keeps only its
  # head would miss it.
  run_suite '*.under_wrapper_env_without_handoff_polls_normally:*.trampoline_forwards_to_new_binary'
  [ "$rc" -eq 1 ] || fail "expected exit status 1, got $rc"
  expect_text "[       OK ] handoff_integration.under_wrapper_env_without_handoff_polls_normally"
  grep -qE "capture cut: [0-9]+ of 100000014 bytes not kept" "$out" ||
    fail "no failure message gives the true size of the cut stream"
  ;;
reads_tty)
  # The suite runs on a terminal of its own; the tool must not get it.
  script -qec true /dev/null </dev/null >/dev/null 2>&1 || skip "no pseudo-terminal here"
  command=$(printf '%q ' "$suite" --gtest_filter='*.under_wrapper_env_without_handoff_polls_normally')
  rc=0
  KELO_HOSTILE_MODE=$row TMPDIR=$scratch/tmp KELO_SUITE_RUN_LIMIT=20 \
    timeout -k 5 120 script -qefc "$command" /dev/null >"$out" 2>&1 </dev/null || rc=$?
  [ "$rc" -ne 124 ] && [ "$rc" -ne 137 ] || fail "the suite did not end within 120 s"
  [ "$rc" -eq 1 ] || fail "expected exit status 1, got $rc"
  expect_text "hostile: no terminal: "
  ! grep -qF "did not exit within" "$out" || fail "the tool was held until the run ceiling"
  expect_tmp_empty
  ;;
writes_outside)
  # A write to a fixed path outside every sandbox fails in the tool, which
  # says so, and the case's failure says that runs are confined; turned
  # off, the same write goes through and the suite says it ran unconfined.
  outside=$scratch/outside
  mkdir "$outside"
  export KELO_HOSTILE_OUTSIDE=$outside
  run_suite "$quiet_case"
  if grep -F "tool runs are not confined (" "$out" | grep -qvF "KELO_SUITE_CONFINE=0"; then
    skip "$(grep -F "tool runs are not confined (" "$out" | head -n 1)"
  fi
  [ "$rc" -eq 1 ] || fail "expected exit status 1, got $rc"
  [ ! -e "$outside/handoff.log" ] || fail "the tool wrote outside its sandbox"
  expect_text "| hostile: cannot append to $outside/handoff.log: Permission denied"
  expect_text "tool runs are confined: they may write only in the case's sandboxes"
  expect_text "KELO_SUITE_CONFINE=0 runs them unconfined"
  expect_tmp_empty
  KELO_SUITE_CONFINE=0 run_suite "$quiet_case"
  [ "$rc" -eq 0 ] || fail "unconfined, expected exit status 0, got $rc"
  [ "$(cat "$outside/handoff.log" 2>/dev/null)" = handoff ] ||
    fail "unconfined, the write did not go through"
  expect_text "tool runs are not confined (KELO_SUITE_CONFINE=0): a tool may write anywhere its user can"
  ;;
writes_tmpdir | script_leftover)
  # Under a canary, as CTest runs the suite: the canary must see what the
  # tool left outside its sandbox.
  canary=$scratch/canary
  export KELO_CANARY_BINARIES=$tool
  "$canary_program" setup "$canary" >/dev/null || fail "cannot plant the canary"
  records=$scratch/records
  tmp=$canary/tmp HOME=$canary/home KELO_SUITE_RECORD=$records run_suite "$quiet_case"
  check_rc=0
  check=$("$canary_program" check "$canary" 2>&1) || check_rc=$?
  if [ "$row" = writes_tmpdir ]; then
    # The run's temporary folder lies in its home: the file is the case's,
    # in its record, and gone with the home.
    [ "$rc" -eq 0 ] || fail "expected the case to pass, exit status $rc"
    [ "$check_rc" -eq 0 ] || fail "the canary saw what the tool left in its temporary folder: $check"
    grep -rqF '"path":".tmp/kelo-hostile-stray-' "$records" ||
      fail "the record does not list the file in the run's temporary folder"
  else
    # The suite ends what the script left; the canary then sees nothing.
    expect_text "still running at the end of the case, killed: pid "
    [ "$check_rc" -eq 0 ] || fail "the canary failed after the suite ended the leftover: $check"
    # A leftover of the script run outside the suite, with a sandbox home:
    # the canary must find it by its environment, though its program is
    # the interpreter.
    mkdir -p "$canary/tmp/kelo-suite-x/home"
    HOME=$canary/tmp/kelo-suite-x/home "$tool" list >/dev/null 2>&1
    rm -rf "$canary/tmp/kelo-suite-x"  # only the process is left to see
    check=$("$canary_program" check "$canary" 2>&1) && fail "the canary missed the script's leftover"
    for environ in $(grep -lsaz -- "^HOME=$canary/tmp/kelo-suite-x/home" /proc/[0-9]*/environ); do
      pid=${environ#/proc/}
      kill -KILL "${pid%/environ}" 2>/dev/null
    done
    [[ $check == *"still running with a sandbox home: sleep 300"* ]] ||
      fail "the canary did not name the leftover: $check"
  fi
  ;;
verdict_scratch)
  # The verdict runner's own scratch folder holds what the suite could not
  # remove; it must say so rather than leave it without a word.
  touch "$scratch/probe"
  "$tool" --immutable on "$scratch/probe" 2>/dev/null || skip "no immutable flag on this file system"
  "$tool" --immutable off "$scratch/probe"
  rc=0
  KELO_HOSTILE_MODE=immutable TMPDIR=$scratch/tmp timeout -k 5 120 "$ROW_VERDICT" run \
    --suite "$suite" --label scratch_check --checks "$ROW_CHECKS" --expect-fail "" \
    --case-limit 45 --bound 60 --jobs 2 >"$out" 2>&1 </dev/null || rc=$?
  [ "$rc" -ne 124 ] && [ "$rc" -ne 137 ] || fail "the verdict runner did not end within 120 s"
  grep -qE "^suite_verdict: scratch folder not removed: .*/stuck: Operation not permitted" "$out" ||
    fail "the verdict runner did not say what it left"
  ;;
no_mode)
  # A tool run without a mode it knows fails loudly: doing nothing, it would
  # pass this case. Through the suite the row's name is an unknown mode; run
  # directly, the tool gets none.
  run_suite "$quiet_case"
  [ "$rc" -eq 1 ] || fail "expected exit status 1, got $rc"
  expect_text "hostile: KELO_HOSTILE_MODE names no misbehaviour: 'no_mode'; known: never_exits, "
  rc=0
  said=$(env -u KELO_HOSTILE_MODE "$tool" list 2>&1 </dev/null) || rc=$?
  [ "$rc" -eq 3 ] || fail "the tool without a mode exited with $rc, not 3"
  [[ $said == "hostile: KELO_HOSTILE_MODE is not set; it must name a misbehaviour: never_exits, "* ]] ||
    fail "the tool without a mode said: $said"
  ;;
wipes_inbox)
  run_suite '*.handoff_child_does_not_wipe_inbox'
  [ "$rc" -eq 1 ] || fail "expected exit status 1, got $rc"
  expect_text "must survive handoff child spawn"
  # The case's own message names no stream; the record of its runs shows
  # what the tool printed.
  expect_text "| hostile: wiped "
  expect_tmp_empty
  ;;
*)
  fail "no such row"
  ;;
esac
echo "row_check $row: as expected"
