#!/usr/bin/env bash
# Builds the suite (and the in-tree stand-in tool unless KELO_BIN names
# another binary) and runs all twenty cases, several at a time.
#   KELO_BIN=/path/to/kelo bash scripts/run-suite.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset default -DKELO_BIN="${KELO_BIN:-}"
cmake --build --preset default --target handoff_integration
ctest --preset default -L suite -j 8
