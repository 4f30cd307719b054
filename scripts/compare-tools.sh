#!/usr/bin/env bash
# Compares two builds of kelo: builds the suite for each binary in a build
# folder of its own, records RUNS runs of each (default 3) with
# `ctest -L suite -j 8` and KELO_SUITE_RECORD set, and prints what moved
# between them (kelo_compare). Exit status: 0 nothing moved, 1 something
# moved or is missing, 2 could not compare.
#   bash scripts/compare-tools.sh OLD_KELO NEW_KELO [RUNS]
# COMPARE_DIR (default build/compare) holds the build folders, the records
# and each run's log; COMPARE_FORMAT=markdown writes the report as Markdown.
set -euo pipefail

usage() {
  echo "usage: compare-tools.sh OLD_KELO NEW_KELO [RUNS]" >&2
  exit 2
}
(($# == 2 || $# == 3)) || usage
runs=${3:-3}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || usage
declare -A bin
bin[old]=$(realpath -e "$1") || usage
bin[new]=$(realpath -e "$2") || usage
format=()
if [[ "${COMPARE_FORMAT:-}" == markdown ]]; then
  format=(--markdown)
fi

cd "$(dirname "$0")/.."
work=$(realpath -m "${COMPARE_DIR:-build/compare}")

bash scripts/deps.sh
mkdir -p "$work"
for side in old new; do
  log="$work/build-$side.log"
  echo "building the suite for the $side build: ${bin[$side]}" >&2
  if ! { cmake -S . -B "$work/$side" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELO_BIN="${bin[$side]}" -DKELO_BUILD_BENCH=OFF -DKELO_BUILD_FAULT_CHECKS=OFF &&
    cmake --build "$work/$side" --target handoff_integration kelo_compare; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "compare-tools.sh: building for the $side build failed (whole log: $log)" >&2
    exit 2
  fi
done

# The two builds take turns, so that both see the same load on the machine
# and the runs of one build lie seconds apart, as its timestamps then show.
rm -rf "$work/records"
mkdir -p "$work/records"
for ((k = 1; k <= runs; k++)); do
  for side in old new; do
    log="$work/records/$side-$k.log"
    echo "recording the $side build, run $k of $runs" >&2
    if ! KELO_SUITE_RECORD="$work/records/$side/$k" \
      ctest --test-dir "$work/$side" -L suite -j 8 --output-on-failure >"$log" 2>&1; then
      echo "  some cases failed (see $log)" >&2
    fi
  done
done

old_dirs=() new_dirs=()
for ((k = 1; k <= runs; k++)); do
  old_dirs+=("$work/records/old/$k")
  new_dirs+=("$work/records/new/$k")
done
exec "$work/old/tests/compare/kelo_compare" "${format[@]}" "${old_dirs[@]}" -- "${new_dirs[@]}"
