#!/usr/bin/env bash
# Times the main job's build: a fresh configure and build of what
# scripts/run-suite.sh builds, in a new build folder each time, pinned to a
# few cores, and prints the medians.
#   bench/build-time.sh [options] [SOURCE_TREE]
# SOURCE_TREE (default: this tree) may be another checkout, e.g. an older
# commit's worktree, to compare the two. Nothing else may build on the
# pinned cores while this runs.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: build-time.sh [options] [SOURCE_TREE]

  --cores LIST   cores to pin to, as taskset -c takes them (default 0,1)
  --runs N       runs of each kind, the median is printed (default 3)
  --target T     the target built (default: the tree's run-suite.sh target,
                 else handoff_integration)
  --plain        also time builds without ccache
  -h, --help     this text

Kinds: cold (ccache with an empty cache), warm (ccache with the cache the
cold run left, in a fresh build folder), plain (no ccache; with --plain).
EOF
}

cores=0,1
runs=3
target=
plain=0
tree=
while (($# > 0)); do
  case "$1" in
    --cores) cores=$2; shift 2; continue ;;
    --runs) runs=$2; shift 2; continue ;;
    --target) target=$2; shift 2; continue ;;
    --plain) plain=1 ;;
    -h | --help) usage; exit 0 ;;
    -*) echo "build-time.sh: unknown option $1" >&2; exit 2 ;;
    *) tree=$1 ;;
  esac
  shift
done
tree=$(realpath "${tree:-$(dirname "$0")/..}")
[[ -f "$tree/CMakePresets.json" ]] || { echo "build-time.sh: $tree is no source tree" >&2; exit 2; }
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "build-time.sh: --runs must be a whole number" >&2; exit 2; }

# The main job's preset and target: what the tree's run-suite.sh builds, so
# that an older tree is timed building what its own main job built.
step=$(sed -n 's/.*cmake --build --preset \([^ ]*\) --target \([^ ]*\).*/\1 \2/p' \
  "$tree/scripts/run-suite.sh" | head -n 1)
preset=${step% *}
preset=${preset:-default}
[[ -n "$target" ]] || target=${step#* }
target=${target:-handoff_integration}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The build folder lies in the tree, always at the same path, so that the
# warm runs see the paths the cold run compiled with.
build="$tree/build/bench-build-time"

# time_one <kind>: seconds for one configure and build in a fresh folder.
time_one() {
  local kind=$1 launcher=()
  rm -rf "$build"
  case "$kind" in
    plain) launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=) ;;
    *) launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache) ;;
  esac
  local start end
  start=$(date +%s.%N)
  (
    cd "$tree"
    export CCACHE_DIR="$scratch/ccache" CCACHE_BASEDIR="$tree" CCACHE_NOHASHDIR=1
    taskset -c "$cores" cmake --preset "$preset" -B "$build" -DKELO_BIN= "${launcher[@]}" \
      >"$scratch/configure.log" 2>&1 &&
      taskset -c "$cores" cmake --build "$build" --target "$target" >"$scratch/build.log" 2>&1
  ) || {
    echo "build-time.sh: the $kind build failed:" >&2
    tail -n 20 "$scratch/configure.log" "$scratch/build.log" >&2
    exit 1
  }
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

kinds=(cold warm)
((plain)) && kinds+=(plain)
declare -A times
for ((i = 1; i <= runs; i++)); do
  for kind in "${kinds[@]}"; do
    if [[ $kind == cold ]]; then
      rm -rf "$scratch/ccache"
    fi
    t=$(time_one "$kind")
    times[$kind]+="$t "
    printf 'run %d %-5s %6.1f s\n' "$i" "$kind" "$t" >&2
  done
done
rm -rf "$build"

commit=$(git -C "$tree" rev-parse --short HEAD 2>/dev/null || echo '?')
printf '\n%s at %s: preset %s, target %s, cores %s, %d runs\n' "$tree" "$commit" "$preset" \
  "$target" "$cores" "$runs"
printf '%-6s %10s   %s\n' kind median "all runs (s)"
for kind in "${kinds[@]}"; do
  # shellcheck disable=SC2086
  printf '%-6s %8.1f s   %s\n' "$kind" "$(median ${times[$kind]})" "${times[$kind]}"
done
