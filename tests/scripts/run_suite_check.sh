#!/usr/bin/env bash
# What run-suite.sh would run (--plan), called from a folder of the user's
# own: KELO_BIN is passed on only when set, a relative one taken from that
# folder, and the jobs from -j or CMAKE_BUILD_PARALLEL_LEVEL.
#   run_suite_check.sh RUN_SUITE_SH
set -euo pipefail

script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
expect "cmake --preset default " "KELO_BIN=" "$out" "KELO_BIN unset: the configured tool stays"
expect "run-suite.sh: KELO_BIN is not set: the suite tests the tool the build was configured with" "" "$out" "KELO_BIN unset, said"
expect "ctest --preset default -L suite -j 8 " "" "$out" "default jobs"

out=$(KELO_BIN=tools/kelo bash "$script" --plan)
expect "cmake --preset default -DKELO_BIN=$work/tools/kelo " "" "$out" "relative KELO_BIN from the caller's folder"
expect "run-suite.sh: KELO_BIN is set: the suite is configured to test $work/tools/kelo" "" "$out" "KELO_BIN set, said"

out=$(KELO_BIN=/opt/kelo bash "$script" --plan)
expect "cmake --preset default -DKELO_BIN=/opt/kelo " "" "$out" "absolute KELO_BIN as given"

out=$(KELO_BIN= bash "$script" --plan)
expect "cmake --preset default -DKELO_BIN= " "" "$out" "empty KELO_BIN: the stand-in"

out=$(env -u KELO_BIN bash "$script" -j 3 --plan)
expect "cmake --build --preset default --target suite -j 3 " "" "$out" "-j 3 builds"
expect "ctest --preset default -L suite -j 3 " "" "$out" "-j 3 runs"
out=$(env -u KELO_BIN CMAKE_BUILD_PARALLEL_LEVEL=5 bash "$script" --plan)
expect "ctest --preset default -L suite -j 5 " "" "$out" "CMAKE_BUILD_PARALLEL_LEVEL"

rc=0
bash "$script" -j 0 --plan >/dev/null 2>&1 || rc=$?
if ((rc != 2)); then
  echo "FAIL: -j 0 was not refused (exit $rc)"
  failures=$((failures + 1))
fi

((failures == 0)) && echo "run-suite.sh plans as expected"
exit $((failures > 0))
