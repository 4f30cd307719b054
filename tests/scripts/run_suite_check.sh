#!/usr/bin/env bash
# What run-suite.sh would run (--plan), called from a folder of the user's
# own: KELO_BIN is passed on only when set, a relative one taken from that
# folder, and the jobs from -j or CMAKE_BUILD_PARALLEL_LEVEL.
#   run_suite_check.sh RUN_SUITE_SH
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy in a tree of its own, whose build folders each row plants.
tree=$work/tree
mkdir -p "$tree/scripts"
cp "$1" "$tree/scripts/run-suite.sh"
script=$tree/scripts/run-suite.sh
cd "$work"

failures=0
# expect WANT UNWANTED OUTPUT: OUTPUT holds the line WANT and no line
# matching UNWANTED.
expect() {
  local want=$1 unwanted=$2 output=$3 label=$4
  if ! grep -qxF -- "$want" <<<"$output" || { [[ -n "$unwanted" ]] && grep -qE -- "$unwanted" <<<"$output"; }; then
    echo "FAIL ($label): expected the line '$want'${unwanted:+ and nothing matching '$unwanted'}, got:"
    echo "$output"
    failures=$((failures + 1))
  fi
}

out=$(env -u KELO_BIN -u CMAKE_BUILD_PARALLEL_LEVEL bash "$script" --plan)
expect "cmake --preset suite " "KELO_BIN=" "$out" "KELO_BIN unset: the configured tool stays"
expect "run-suite.sh: KELO_BIN is not set and build/suite is new: the suite tests the in-tree stand-in" "" "$out" "KELO_BIN unset, new build folder, said"
expect "cmake --build --preset suite --target suite -j 8 " "" "$out" "default jobs build"
expect "ctest --preset suite -j 8 " "" "$out" "default jobs run"
expect "build/suite/tests/handoff_integration/handoff_integration --gtest_filter=-*" "" "$out" "the suite's first lines"

# KELO_BIN unset: the tool the build folder holds is named.
mkdir -p "$tree/build/suite" "$tree/build/default"
echo "KELO_BIN:FILEPATH=/opt/mine/kelo" >"$tree/build/suite/CMakeCache.txt"
out=$(env -u KELO_BIN bash "$script" --plan)
expect "run-suite.sh: KELO_BIN is not set: the suite tests the tool build/suite was configured with, /opt/mine/kelo" "" "$out" "KELO_BIN unset, configured tool said"
echo "KELO_BIN:FILEPATH=" >"$tree/build/suite/CMakeCache.txt"
out=$(env -u KELO_BIN bash "$script" --plan)
expect "run-suite.sh: KELO_BIN is not set: the suite tests the tool build/suite was configured with, the in-tree stand-in" "" "$out" "KELO_BIN unset, stand-in configured, said"
# A tool configured in the build folder of earlier versions is not dropped
# unsaid.
rm "$tree/build/suite/CMakeCache.txt"
echo "KELO_BIN:FILEPATH=/opt/old/kelo" >"$tree/build/default/CMakeCache.txt"
out=$(env -u KELO_BIN bash "$script" --plan)
expect "run-suite.sh: build/default is configured for /opt/old/kelo; to test that tool here, run again with KELO_BIN=/opt/old/kelo" "" "$out" "the earlier build folder's tool named"
rm "$tree/build/default/CMakeCache.txt"

out=$(KELO_BIN=tools/kelo bash "$script" --plan)
expect "cmake --preset suite -DKELO_BIN=$work/tools/kelo " "" "$out" "relative KELO_BIN from the caller's folder"
expect "run-suite.sh: KELO_BIN is set: the suite is configured to test $work/tools/kelo" "" "$out" "KELO_BIN set, said"

out=$(KELO_BIN=/opt/kelo bash "$script" --plan)
expect "cmake --preset suite -DKELO_BIN=/opt/kelo " "" "$out" "absolute KELO_BIN as given"

out=$(KELO_BIN= bash "$script" --plan)
expect "cmake --preset suite -DKELO_BIN= " "" "$out" "empty KELO_BIN: the stand-in"

out=$(env -u KELO_BIN bash "$script" -j 3 --plan)
expect "cmake --build --preset suite --target suite -j 3 " "" "$out" "-j 3 builds"
expect "ctest --preset suite -j 3 " "" "$out" "-j 3 runs"
out=$(env -u KELO_BIN CMAKE_BUILD_PARALLEL_LEVEL=5 bash "$script" --plan)
expect "ctest --preset suite -j 5 " "" "$out" "CMAKE_BUILD_PARALLEL_LEVEL"

rc=0
bash "$script" -j 0 --plan >/dev/null 2>&1 || rc=$?
if ((rc != 2)); then
  echo "FAIL: -j 0 was not refused (exit $rc)"
  failures=$((failures + 1))
fi

((failures == 0)) && echo "run-suite.sh plans as expected"
exit $((failures > 0))
