#!/usr/bin/env bash
# Guards the machine around a suite run.
#   canary.sh setup DIR   plants a canary home and an empty temporary folder in DIR
#   canary.sh check DIR   fails if the canary home changed in any byte, mode or
#                         name, if anything is left in the temporary folder, or
#                         if a process started from there (a tool copy), one of
#                         the suite's runs of the tool binaries named in
#                         KELO_CANARY_BINARIES, or one whose HOME is a sandbox
#                         there, still runs
# The suite's tests run with HOME=DIR/home and TMPDIR=DIR/tmp, so a case that
# wrote to the real home or forgot a sandbox shows up here. Every tool run
# inherits that TMPDIR: a process of the tool binary without it is the
# user's own (their agent), not the suite's.
#
# One ctest run uses DIR at a time. `setup` makes the ctest process that
# runs it (its parent) the owner of DIR and `check` gives DIR up; a second
# ctest run in the same build folder waits in `setup` until the first has
# ended, saying so, instead of emptying DIR under it. An owner that is gone
# (a ctest run ended by Ctrl-C before its check) holds nothing.
set -euo pipefail

mode=$1
dir=$2
home=$dir/home
tmp=$dir/tmp

# Every entry's type, mode and name, then every file's sha256, in name order.
# The check runs after the last case and each process it starts adds to the
# whole run's time, so this starts three: find, sort and sha256sum.
snapshot() {
  local listing line files=()
  listing=$(cd "$home" && find . -printf '%y %m %p\n' | LC_ALL=C sort)
  printf '%s\n' "$listing"
  while IFS= read -r line; do
    [[ $line == "f "* ]] && files+=("${line#f * }")
  done <<<"$listing"
  if ((${#files[@]})); then
    (cd "$home" && sha256sum -- "${files[@]}")
  fi
}

# The start time of a process (field 22 of its stat), so that a pid used
# again by another process is not taken for the owner; empty once it is gone.
start_time() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  set -- $stat
  echo "${20}"
}
owner=$dir.owner
me="$PPID $(start_time "$PPID")"

case "$mode" in
  setup)
    said=0
    while :; do
      exec 9>"$dir.lock"
      flock 9
      held=$(cat "$owner" 2>/dev/null || true)
      if [[ -n "$held" && "$held" != "$me" && "$held" == "${held%% *} $(start_time "${held%% *}")" ]]; then
        exec 9>&-
        if ((!said)); then
          echo "canary: $dir is in use by another ctest run (pid ${held%% *}); waiting for it to end"
          said=1
        fi
        sleep 1
        continue
      fi
      printf '%s\n' "$me" >"$owner"
      exec 9>&-
      break
    done
    rm -rf "$dir"
    mkdir -p "$home/.claude/plugins" "$home/.zib/keloery/canary-agent/inbox" "$tmp"
    printf 'export CANARY=1\n' >"$home/.profile"
    printf '{"version":2,"plugins":{"zib@plexar":[{"installPath":"/nonexistent/canary","version":"0","scope":"user"}]}}' \
      >"$home/.claude/plugins/installed_plugins.json"
    printf '{"env":{},"hooks":{}}' >"$home/.claude/settings.json"
    printf '{"kelo_id":"canary-agent","pid":1}' >"$home/.zib/keloery/canary-agent/info.json"
    printf 'canary message' >"$home/.zib/keloery/canary-agent/inbox/keep.msg"
    snapshot >"$dir/home.snapshot"
    echo "canary planted in $dir"
    ;;
  check)
    status=0
    saved=$(<"$dir/home.snapshot")
    current=$(snapshot)
    if [[ "$current" != "$saved" ]]; then
      diff -u <(printf '%s\n' "$saved") <(printf '%s\n' "$current") || true
      echo "FAIL: the canary home $home was changed by the run"
      status=1
    fi
    shopt -s nullglob dotglob
    leftovers=("$tmp"/*)
    shopt -u nullglob dotglob
    if ((${#leftovers[@]})); then
      echo "FAIL: left behind in the temporary folder $tmp:"
      printf '%s\n' "${leftovers[@]##*/}"
      status=1
    fi
    # One find reads every process's program link (a spawn per process made
    # this check slower than the whole suite). Processes of other users, and
    # kernel threads, have no readable link and are skipped. The walk must
    # at least see this shell itself, so a walk that saw nothing cannot pass.
    seen_self=0
    while IFS= read -r -d '' proc && IFS= read -r -d '' exe; do
      [[ -n "$exe" ]] || continue
      [[ "${proc#/proc/}" == "$$" ]] && seen_self=1
      hit=0
      [[ "$exe" == "$tmp"/* ]] && hit=1
      for b in ${KELO_CANARY_BINARIES:-}; do
        # Only the suite's own runs: the user's agent may run the same file.
        if [[ "$exe" == "$b" ]] && grep -qsazFx -- "TMPDIR=$tmp" "$proc/environ"; then
          hit=1
        fi
      done
      if ((hit)); then
        echo "FAIL: process ${proc#/proc/} still running: $exe"
        status=1
      fi
    done < <(find /proc/[0-9]*/exe -maxdepth 0 -printf '%h\0%l\0' 2>/dev/null || true)
    if ((!seen_self)); then
      echo "FAIL: could not read the running processes from /proc"
      status=1
    fi
    # A tool that is a script runs as its interpreter, so its program link
    # names no tool. Every run carries its sandbox home in HOME, though: a
    # process whose environment names a home in the temporary folder was
    # started by a case (one grep reads every environment it may read).
    while IFS= read -r -d '' environ; do
      pid=${environ#/proc/}
      pid=${pid%/environ}
      [[ "$pid" == "$$" ]] && continue
      echo "FAIL: process $pid still running with a sandbox home: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
      status=1
    done < <(grep -lsaZ -z -- "^HOME=$tmp/" /proc/[0-9]*/environ 2>/dev/null || true)
    ((status == 0)) && echo "canary home unchanged, nothing left in $tmp, no process left"
    # The next ctest run may have it now.
    [[ "$(cat "$owner" 2>/dev/null || true)" == "$me" ]] && rm -f "$owner"
    exit $status
    ;;
  *)
    echo "usage: canary.sh setup|check DIR" >&2
    exit 2
    ;;
esac
