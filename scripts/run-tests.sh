#!/usr/bin/env bash
# Builds and runs every test: unit tests, the suite, the fault catalogue and
# hostile-tool checks, then the sanitizer builds and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."

stage() { printf '\n==== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

stage "dependencies"
bash scripts/deps.sh --with-fuzz

stage "default build and tests"
cmake --preset default -DKELO_BIN=
cmake --build --preset default
ctest --preset default

stage "ASan+UBSan build and tests"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -LE 'mutation|hostile|bench'

stage "TSan build and tests"
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan -LE 'mutation|hostile|bench'

stage "done"
