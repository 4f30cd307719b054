#!/bin/sh
# Runs a Windows program under Wine for CTest and test discovery:
#   wine-run.sh <wine-prefix> <program.exe> [args...]
#   wine-run.sh <wine-prefix>      (only make the prefix, as configuring does)
#
# The prefix is private to the build folder and is made once. Wine's debugger
# is switched off: with it on, a crashing program can end with exit code 0.
#
# The Wine server, and the Wine services the first program after it starts
# brings up, must never hold the caller's output pipes: CTest (and CI above
# it) waits until every holder of a test's pipe has gone. So a server is
# started here with its output sent to /dev/null, and a first program is run
# with /dev/null output to bring the services up, all under a lock so that
# parallel tests wait for it. The server stops by itself 30 s after its last
# program, or at once with `WINEPREFIX=<prefix> wineserver -k`.
set -eu
prefix=$1
shift
WINEPREFIX=$prefix
WINEDLLOVERRIDES="winedbg.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX WINEDLLOVERRIDES WINEDEBUG

# Wine turns the names of Linux files into Windows names through the
# locale's character set: under the C locale a folder called "José Ж"
# cannot be opened at all, nor passed as an argument. Names here are UTF-8.
case $(locale charmap 2>/dev/null) in
  UTF-8) ;;
  *)
    LC_ALL=C.UTF-8
    export LC_ALL
    ;;
esac

# The 64-bit loader itself: Debian's `wine` wrapper would first complain on
# every run that the 32-bit one is missing.
loader=wine
if [ -x /usr/lib/wine/wine64 ]; then
  loader=/usr/lib/wine/wine64
fi

mkdir -p "$prefix"
(
  flock 9
  if [ ! -e "$prefix/.ready" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 9>&-
    wineserver -w </dev/null >/dev/null 2>&1 9>&-
    touch "$prefix/.ready"
  fi
  # Exit status 0: no server was running and this one is new.
  # The lock's descriptor is closed for everything started here, or the
  # server would hold the lock for as long as it runs.
  if [ $# -gt 0 ] && wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
    "$loader" cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"

if [ $# -eq 0 ]; then
  exit 0
fi

# Every Wine process keeps the standard error of the one that started it,
# the caller's pipe included. A process that is terminated while Wine is
# still starting it (a run killed within milliseconds) can leave the
# console server started for it, conhost.exe, stuck in its own start for
# good: no Wine server knows it, `wineserver -k` does not end it, and CTest
# would wait for the pipe it holds until the test's timeout. Once the
# program has ended, such a server still holding this program's pipe is
# stopped; one of another test holds another pipe. Anything else that
# still holds it is named, so that a test CTest then waits for explains
# itself.
status=0
"$loader" "$@" || status=$?
stderr_pipe=$(readlink /proc/$$/fd/2 2>/dev/null || true)
case $stderr_pipe in
  pipe:*)
    # This script and whatever started it (a test script) hold it too.
    callers=" $$ "
    caller=$$
    while [ "$caller" -gt 1 ] 2>/dev/null; do
      caller=$(awk '/^PPid:/ { print $2 }' "/proc/$caller/status" 2>/dev/null || echo 0)
      callers="$callers$caller "
    done
    for held in /proc/[0-9]*/fd/2; do
      [ "$(readlink "$held" 2>/dev/null)" = "$stderr_pipe" ] || continue
      pid=${held#/proc/}
      pid=${pid%%/*}
      case $callers in *" $pid "*) continue ;; esac
      command=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null || true)
      case $command in
        *conhost.exe*)
          echo "wine-run.sh: stopped a console server stuck in its start (pid $pid)" >&2
          kill -KILL "$pid" 2>/dev/null || true
          ;;
        *) echo "wine-run.sh: still holding the output after the program ended: pid $pid: $command" >&2 ;;
      esac
    done
    ;;
esac
exit "$status"
