#!/usr/bin/env bash
# Shows that each check of suite_canary can fail: plants a canary in a fresh
# folder, then puts back one fault at a time (a changed byte, mode or name in
# the canary home, a leftover in the temporary folder, a process running from
# there, a suite's process running a listed tool binary, a process whose HOME
# is a sandbox there) and requires `check` to fail with the matching message,
# and to pass again once it is undone. The user's own process of the tool
# binary must not be blamed, and a second run must wait for the first owner
# of the folder, but not for one that is gone.
# check-empty must fail on the same leftovers and pass without them.
#   canary_selftest.sh SUITE_CANARY
set -euo pipefail

canary=$1
work=$(mktemp -d)
dir=$work/canary
home=$dir/home
tmp=$dir/tmp
tool=$work/tool  # stands in for the tool binary: a copy of sleep
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Kept sandboxes are looked at below; the caller's choice must not change
# what a leftover is.
unset KELO_SUITE_KEEP
cp "$(command -v sleep)" "$tool"
export KELO_CANARY_BINARIES=$tool
"$canary" setup "$dir" >/dev/null

failures=0
# expect_check pass|fail [message]: runs the check and judges its outcome.
expect_check() {
  local want=$1 message=${2:-} output rc=0
  output=$("$canary" check "$dir" 2>&1) || rc=$?
  if [[ $want == pass && $rc -ne 0 ]]; then
    echo "FAIL: check failed with nothing wrong:"$'\n'"$output"
    failures=$((failures + 1))
  elif [[ $want == fail && ($rc -eq 0 || $output != *"$message"*) ]]; then
    echo "FAIL: check did not fail with \"$message\" (exit $rc):"$'\n'"$output"
    failures=$((failures + 1))
  fi
}
# run_in_background PROGRAM: starts PROGRAM (for a minute) for the next check;
# stop_background ends the last one started.
run_in_background() {
  "$1" 60 &
  pids+=($!)
  # Until the forked shell has become the program, the check cannot see it.
  for _ in {1..500}; do
    [[ "$(readlink "/proc/$!/exe" 2>/dev/null)" == "$1" ]] && return
    sleep 0.01
  done
  echo "FAIL: $1 did not start"
  exit 1
}
stop_background() {
  kill "${pids[-1]}"
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
}

expect_check pass

printf 'X' >>"$home/.profile"
expect_check fail "canary home $home was changed"
truncate -s -1 "$home/.profile"
expect_check pass

chmod 600 "$home/.claude/settings.json"
expect_check fail "canary home $home was changed"
chmod 644 "$home/.claude/settings.json"
expect_check pass

mv "$home/.zib/keloery/canary-agent/inbox/keep.msg" "$home/.zib/keloery/canary-agent/inbox/kept.msg"
expect_check fail "canary home $home was changed"
mv "$home/.zib/keloery/canary-agent/inbox/kept.msg" "$home/.zib/keloery/canary-agent/inbox/keep.msg"
mkdir "$home/.zib/keloery/extra"
expect_check fail "canary home $home was changed"
rmdir "$home/.zib/keloery/extra"
expect_check pass

# expect_empty pass|fail [name]: the same for check-empty on the folder.
expect_empty() {
  local want=$1 name=${2:-} output rc=0
  output=$("$canary" check-empty "$tmp" 2>&1) || rc=$?
  if [[ $want == pass && ($rc -ne 0 || -n $output) ]]; then
    echo "FAIL: check-empty failed on an empty folder (exit $rc):"$'\n'"$output"
    failures=$((failures + 1))
  elif [[ $want == fail && ($rc -eq 0 || $output != *"left behind in the temporary folder $tmp:"$'\n'"$name"*) ]]; then
    echo "FAIL: check-empty did not name \"$name\" (exit $rc):"$'\n'"$output"
    failures=$((failures + 1))
  fi
}
expect_empty pass

mkdir "$tmp/kelo-suite-left"
expect_check fail "left behind in the temporary folder"
expect_empty fail kelo-suite-left
rmdir "$tmp/kelo-suite-left"
touch "$tmp/.hidden-left"
expect_check fail "left behind in the temporary folder"
expect_empty fail .hidden-left
rm "$tmp/.hidden-left"
expect_check pass
expect_empty pass

# Sandboxes kept under KELO_SUITE_KEEP=1 are moved out of the temporary
# folder and named; anything else there is still left behind, and a second
# setup leaves the kept ones alone.
mkdir -p "$tmp/kelo-suite-kept/.claude" "$tmp/kelo-suite-install"
touch "$tmp/kelo-suite-kept/kelo-suite-run-1.stderr" "$tmp/not-a-sandbox"
output=$(KELO_SUITE_KEEP=1 "$canary" check "$dir" 2>&1) && rc=0 || rc=$?
for name in kelo-suite-install kelo-suite-kept; do
  if [[ $output != *"kept (KELO_SUITE_KEEP=1): $tmp/$name, moved to $work/kept-sandboxes/$name"* ||
    ! -d "$work/kept-sandboxes/$name" || -e "$tmp/$name" ]]; then
    echo "FAIL: the kept sandbox $name was not moved and named:"$'\n'"$output"
    failures=$((failures + 1))
  fi
done
if [[ $rc -eq 0 || $output != *"left behind in the temporary folder $tmp:"$'\n'"not-a-sandbox"* ]]; then
  echo "FAIL: a leftover beside kept sandboxes was not named (exit $rc):"$'\n'"$output"
  failures=$((failures + 1))
fi
rm "$tmp/not-a-sandbox"
"$canary" setup "$dir" >/dev/null
if [[ ! -e "$work/kept-sandboxes/kelo-suite-kept/kelo-suite-run-1.stderr" ]]; then
  echo "FAIL: setup removed the kept sandboxes"
  failures=$((failures + 1))
fi
expect_check pass

cp "$tool" "$tmp/kelo"
run_in_background "$tmp/kelo"
rm "$tmp/kelo"  # a removed copy still runs, and still shows where it came from
expect_check fail "still running: $tmp/kelo"
stop_background
expect_check pass

# The user's own agent, from the same binary: not the suite's.
run_in_background "$tool"
expect_check pass
stop_background
# A run of the suite's inherits its TMPDIR.
TMPDIR=$tmp run_in_background "$tool"
expect_check fail "still running: $tool"
stop_background
expect_check pass
# Or its own, inside its sandbox home, whose HOME it may have changed.
TMPDIR=$tmp/kelo-suite-gone/.tmp HOME=/elsewhere run_in_background "$tool"
expect_check fail "still running: $tool"
stop_background
expect_check pass

# A script tool runs as its interpreter: only its sandbox home gives it away.
mkdir "$tmp/kelo-suite-home"
HOME=$tmp/kelo-suite-home bash -c 'exec sleep 60' &
pids+=($!)
for _ in {1..500}; do
  [[ "$(readlink "/proc/${pids[-1]}/exe" 2>/dev/null)" == "$(readlink -f "$(command -v sleep)")" ]] && break
  sleep 0.01
done
rmdir "$tmp/kelo-suite-home"
expect_check fail "still running with a sandbox home"
stop_background
expect_check pass

# Another ctest run that is still going owns the folder: setup waits, saying
# so, and goes on once that run has ended. One that is gone owns nothing.
start_time() {
  local stat
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }
  set -- $stat
  echo "${20}"
}
sleep 60 &
other=$!
pids+=("$other")
echo "$other $(start_time "$other")" >"$dir.owner"
output=$(timeout 3 "$canary" setup "$dir" 2>&1) && rc=0 || rc=$?
if [[ $rc -ne 124 || $output != *"is in use by another ctest run (pid $other); waiting"* ]]; then
  echo "FAIL: setup did not wait for the run that owns the folder (exit $rc):"$'\n'"$output"
  failures=$((failures + 1))
fi
"$canary" setup "$dir" >"$work/setup.out" 2>&1 &
waiting=$!
sleep 1.5
stop_background
if ! timeout 60 tail --pid="$waiting" -f /dev/null || ! wait "$waiting" ||
  ! grep -q "canary planted" "$work/setup.out"; then
  echo "FAIL: setup did not go on once the owner had ended:"$'\n'"$(cat "$work/setup.out")"
  failures=$((failures + 1))
fi
echo "999999999 1" >"$dir.owner"
if ! output=$(timeout 10 "$canary" setup "$dir" 2>&1) || [[ $output == *waiting* ]]; then
  echo "FAIL: setup waited for an owner that is gone:"$'\n'"$output"
  failures=$((failures + 1))
fi

if ((failures)); then
  echo "$failures check(s) of the canary misjudged"
  exit 1
fi
echo "every canary check fails on its fault and passes without it"
