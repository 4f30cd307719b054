#!/usr/bin/env bash
# A CTest run that tests nothing fails and says why: a suite configured but
# not built, a build folder of several configurations run without -C, a
# test preset whose build folder holds no tests.
#   unbuilt_check.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail

source_dir=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"

failures=0
# expect_red LABEL NEEDLE COMMAND...: COMMAND fails, and says NEEDLE.
expect_red() {
  local label=$1 needle=$2 output rc=0
  shift 2
  output=$("$@" 2>&1) || rc=$?
  if ((rc == 0)) || [[ $output != *"$needle"* ]]; then
    echo "FAIL ($label): expected a failure saying '$needle', got exit $rc:"
    echo "$output" | tail -n 15
    failures=$((failures + 1))
  fi
}

configure() {
  cmake -S "$source_dir" -B "$1" -G "$2" -DKELO_BIN= -DKELO_BUILD_BENCH=OFF \
    -DKELO_BUILD_FAULT_CHECKS=OFF >"$1.log" 2>&1 || {
    echo "FAIL: configuring $1 failed:"
    tail -n 20 "$1.log"
    exit 1
  }
}

configure "$scratch/single" Ninja
# The canary built, as any earlier build of another target leaves it, so
# that only the suite is missing.
cmake --build "$scratch/single" --target suite_canary -j 2 >"$scratch/single.build.log" 2>&1 || {
  echo "FAIL: building the canary failed:"
  tail -n 20 "$scratch/single.build.log"
  exit 1
}
expect_red "configured, not built: ctest -L suite" "the suite is not built" \
  ctest --test-dir "$scratch/single" -L suite --output-on-failure

configure "$scratch/multi" "Ninja Multi-Config"
expect_red "several configurations, no -C" "ctest was given none" \
  ctest --test-dir "$scratch/multi" -L suite --output-on-failure
expect_red "several configurations, -C of one not built" "the suite is not built" \
  ctest --test-dir "$scratch/multi" -L suite -C RelWithDebInfo --output-on-failure

# Every test preset, pointed at build folders that do not exist.
mkdir -p "$scratch/presets"
cp "$source_dir/CMakePresets.json" "$scratch/presets/"
presets=$(cd "$scratch/presets" && ctest --list-presets | sed -n 's/^  "\([^"]*\)".*/\1/p')
[[ -n "$presets" ]] || { echo "FAIL: no test presets listed"; exit 1; }
for preset in $presets; do
  expect_red "ctest --preset $preset, nothing built" "No tests were found" \
    bash -c 'cd "$1" && ctest --preset "$2"' _ "$scratch/presets" "$preset"
done

rm -rf "$scratch"
((failures == 0)) && echo "every run that tests nothing fails"
exit $((failures > 0))
