#!/usr/bin/env bash
# Builds and runs every test: unit tests, the suite, the fault catalogue and
# hostile-tool checks, the portable POSIX build, the Windows build under
# Wine, then the sanitizer builds and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."

stage() { printf '\n==== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

stage "dependencies"
bash scripts/deps.sh --with-clang --with-fuzz --with-windows

# Where ccache is installed, every build goes through it, its cache in
# build/ccache unless CCACHE_DIR names another (never in the home), and
# objects are found again whatever the build folder is called (its path is
# hashed unless told not to). A green run never depends on it: the builds'
# flags differ from stage to stage, so the stages of one run share little;
# later runs in the same tree gain most. The fault catalogue's variants use
# a precompiled header, whose compiles ccache caches only with the
# sloppiness below (nothing here uses __DATE__ or __TIME__).
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}" \
    CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 \
    CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
fi

stage "default build and tests"
# Installed into a scratch prefix below: the installed suite drives the
# stand-in installed beside it, so the prefix is given when configuring.
install_prefix="$PWD/build/install-check"
cmake --preset default -DKELO_BIN= -DCMAKE_INSTALL_PREFIX="$install_prefix"
cmake --build --preset default
ctest --preset default
# The fault catalogue's figures, for the log.
ctest --preset default -R '^mutation[.]summary$' -V | grep -E 'mutants killed|never the first|not killed'

stage "installed suite (cmake --install into a scratch prefix, run from there)"
rm -rf "$install_prefix"
cmake --install build/default
scratch=$(mktemp -d)
mkdir "$scratch/home" "$scratch/tmp"
HOME="$scratch/home" TMPDIR="$scratch/tmp" "$install_prefix/bin/handoff_integration"
"$install_prefix/bin/kelo_compare" --help >/dev/null
rm -rf "$scratch" "$install_prefix"

stage "clang++ 14 build, unit tests and the suite"
cmake --preset clang -DKELO_BIN=
cmake --build --preset clang
ctest --preset clang

stage "portable POSIX build and tests (Linux without pidfd, subreaper or /proc)"
# The process code of the other POSIX systems, built and tested here: the
# exit check that asks between reads, and no process table.
cmake --preset posix-portable -DKELO_BIN=
cmake --build --preset posix-portable
ctest --preset posix-portable -L 'unit|suite'

stage "Windows build and tests (mingw-w64, under Wine, in a folder named as under C:\\Users\\José)"
cmake --preset windows-non-ascii
cmake --build --preset windows-non-ascii
# The Wine server started for the tests is stopped afterwards, pass or fail;
# its output goes to /dev/null, so it never holds this script's pipes.
status=0
ctest --preset windows-non-ascii || status=$?
WINEPREFIX="$PWD/build/windows-José Ж/wineprefix" wineserver -k </dev/null >/dev/null 2>&1 || true
if ((status != 0)); then
  exit "$status"
fi

stage "ASan+UBSan build and tests"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -LE bench

stage "TSan build and tests"
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan -LE bench

stage "fuzzing (${FUZZ_SECONDS:=30} s per target)"
cmake --preset fuzz
cmake --build --preset fuzz --target fuzz_targets
# As many targets at once as there are processors, each for its full time
# on one of them; each one's statistics are printed in order afterwards.
targets=(parse_command_line manifest lossy_text near_miss)
at_once=$(nproc)
fuzz_scratch=$(mktemp -d)
fuzz_one() {
  # New inputs go to a scratch folder; the seed corpus in the tree stays as it is.
  mkdir "$fuzz_scratch/$1"
  status=0
  ./build/fuzz/fuzz/${1}_fuzz -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=4096 \
    -print_final_stats=1 "$fuzz_scratch/$1" "fuzz/corpus/$1" >"$fuzz_scratch/$1.log" 2>&1 || status=$?
  echo "$status" >"$fuzz_scratch/$1.status"
}
for target in "${targets[@]}"; do
  while (($(jobs -pr | wc -l) >= at_once)); do wait -n || true; done
  fuzz_one "$target" &
done
wait
failed=0
for target in "${targets[@]}"; do
  echo "-- $target"
  tail -n 12 "$fuzz_scratch/$target.log"
  status=$(cat "$fuzz_scratch/$target.status")
  if ((status != 0)); then
    echo "fuzzing $target found a fault (exit $status)"
    failed=1
  fi
done
rm -rf "$fuzz_scratch"
((failed == 0)) || exit 1

stage "done"
