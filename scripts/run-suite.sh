#!/usr/bin/env bash
# Builds the suite (and the in-tree stand-in tool unless KELO_BIN names
# another binary) in build/suite and runs all twenty cases, several at a
# time. That build is the main job's alone: no unit test, fault catalogue or
# benchmark, and no debug information, so a verdict waits on little.
#   [KELO_BIN=path/to/kelo] bash scripts/run-suite.sh [-j N] [--plan]
# KELO_BIN, when set, replaces the tool of the build (a relative path is
# taken from the folder this is called from); unset, the tool the build was
# configured with stays. -j N: jobs for the build and the cases (default
# CMAKE_BUILD_PARALLEL_LEVEL, else 8). --plan: say what would be run, and stop.
set -euo pipefail

fail() {
  echo "run-suite.sh: $*" >&2
  exit 2
}

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-8}
plan=0
while (($# > 0)); do
  case "$1" in
    -j | --jobs)
      (($# >= 2)) || fail "$1 needs a number"
      jobs=$2
      shift
      ;;
    -j*) jobs=${1#-j} ;;
    --jobs=*) jobs=${1#--jobs=} ;;
    --plan) plan=1 ;;
    *) fail "unknown argument $1 (usage: [KELO_BIN=path/to/kelo] run-suite.sh [-j N] [--plan])" ;;
  esac
  shift
done
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || fail "-j / CMAKE_BUILD_PARALLEL_LEVEL must be a whole number from 1, got '$jobs'"

configure=(cmake --preset suite)
if [[ -v KELO_BIN ]]; then
  kelo_bin=$KELO_BIN
  if [[ -n "$kelo_bin" && "$kelo_bin" != /* ]]; then
    kelo_bin=$PWD/$kelo_bin
  fi
  if [[ -n "$kelo_bin" ]]; then
    echo "run-suite.sh: KELO_BIN is set: the suite is configured to test $kelo_bin"
  else
    echo "run-suite.sh: KELO_BIN is set but empty: the suite is configured to test the in-tree stand-in"
  fi
  configure+=("-DKELO_BIN=$kelo_bin")
fi
cd "$(dirname "$0")/.."
if [[ ! -v KELO_BIN ]]; then
  # Said as the build folder holds it, so that nobody takes a tool kept
  # from an earlier configure for the one they meant.
  cache=build/suite/CMakeCache.txt
  configured=
  if [[ -f "$cache" ]]; then
    configured=$(sed -n 's/^KELO_BIN:[A-Z]*=//p' "$cache")
    if [[ -n "$configured" ]]; then
      echo "run-suite.sh: KELO_BIN is not set: the suite tests the tool build/suite was configured with, $configured"
    else
      echo "run-suite.sh: KELO_BIN is not set: the suite tests the tool build/suite was configured with, the in-tree stand-in"
    fi
  else
    echo "run-suite.sh: KELO_BIN is not set and build/suite is new: the suite tests the in-tree stand-in"
    # Earlier versions of this script built in build/default.
    earlier=$(sed -n 's/^KELO_BIN:[A-Z]*=//p' build/default/CMakeCache.txt 2>/dev/null || true)
    if [[ -n "$earlier" ]]; then
      echo "run-suite.sh: build/default is configured for $earlier; to test that tool here, run again with KELO_BIN=$earlier"
    fi
  fi
fi
# Each step, or with --plan each step's command line.
run() {
  if ((plan)); then
    printf '%q ' "$@"
    echo
  else
    "$@"
  fi
}
run bash scripts/deps.sh
run "${configure[@]}"
# The suite, the canary that its CTest run plants and checks, and the
# stand-in when it is the tool under test: nothing else of the tree.
run cmake --build --preset suite --target suite -j "$jobs"
# The suite's first lines (its version, the tool's path, size and digest),
# before the cases' many.
if ((plan)); then
  echo "build/suite/tests/handoff_integration/handoff_integration --gtest_filter=-*"
else
  identity=$(build/suite/tests/handoff_integration/handoff_integration --gtest_filter=-*)
  head -n 2 <<<"$identity"
fi
run ctest --preset suite -j "$jobs"
