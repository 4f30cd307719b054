#!/usr/bin/env bash
# Compares two builds of kelo: builds the suite once with one suite program
# per tool (only kelo_bin.cc differs between them), records RUNS runs of
# each, and prints what moved between them (kelo_compare). See --help.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: compare-tools.sh [options] OLD NEW [RUNS]

Records RUNS runs of the suite (default 3) against each of two builds of
kelo, the two taking turns, and prints what moved between them.

  OLD   the old build: a file called kelo (not a symbolic link: copy the
        file), or a folder of saved records: a folder of record folders
        (1/, 2/, ...; each what KELO_SUITE_RECORD wrote), such as the one
        an earlier comparison printed for its side
  NEW   the new build: a file called kelo, not a symbolic link
  RUNS  records a side, 2 or more (1 with --allow-one-record)

options:
  -j N, --jobs N      jobs for the build and the suite runs (default
                      COMPARE_JOBS, else the number of processors)
  --rerecord          record again even when records of the same tool (by
                      its SHA-256 and path) made by the same suite are kept
  --markdown          write the report as Markdown (also COMPARE_FORMAT=markdown)
  --json              write the report as JSON (also COMPARE_FORMAT=json)
  --allow-one-record  compare with a single record a side; nothing can then
                      be told to be noise
  --plan              check the arguments, configure, say what would be
                      built, recorded and reused, and stop
  -h, --help          this text

COMPARE_DIR (default build/compare) holds the build folder (build/), each
tool's records (records/<sha256 of the tool>/1, 2, ...), and the logs. A
side already recorded there by the same suite, through the same path, is
reused.

exit status:
  0  nothing moved
  1  something moved or is missing
  2  could not compare: wrong arguments, a file not called kelo or a
     link, a build
     that failed, records that cannot be read (the reason on stderr)
EOF
}

fail() {
  echo "compare-tools.sh: $*" >&2
  exit 2
}

jobs=${COMPARE_JOBS:-$(nproc 2>/dev/null || echo 2)}
rerecord=0
plan=0
compare_flags=()
case "${COMPARE_FORMAT:-}" in
  markdown) compare_flags+=(--markdown) ;;
  json) compare_flags+=(--json) ;;
  "") ;;
  *) fail "COMPARE_FORMAT must be markdown or json, got '$COMPARE_FORMAT'" ;;
esac
allow_one=0
positional=()
while (($# > 0)); do
  case "$1" in
    -h | --help)
      usage
      exit 0
      ;;
    -j | --jobs)
      (($# >= 2)) || fail "$1 needs a number"
      jobs=$2
      shift 2
      continue
      ;;
    -j*) jobs=${1#-j} ;;
    --jobs=*) jobs=${1#--jobs=} ;;
    --rerecord) rerecord=1 ;;
    --markdown) compare_flags+=(--markdown) ;;
    --json) compare_flags+=(--json) ;;
    --allow-one-record)
      allow_one=1
      compare_flags+=(--allow-one-record)
      ;;
    --plan) plan=1 ;;
    --) shift; positional+=("$@"); break ;;
    -*) fail "unknown option $1 (see --help)" ;;
    *) positional+=("$1") ;;
  esac
  shift
done
((${#positional[@]} == 2 || ${#positional[@]} == 3)) ||
  { usage >&2; exit 2; }
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || fail "-j / COMPARE_JOBS must be a whole number from 1, got '$jobs'"
runs=${positional[2]:-3}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || fail "RUNS must be a whole number from 1, got '$runs'"
if ((runs < 2 && !allow_one)); then
  fail "RUNS=$runs: with one record a side nothing can be told to be noise; record 2 or more (3 is worth its minute), or pass --allow-one-record"
fi

# An absolute path: the name checked and given to the suite is the one the
# caller gave.
absolute() {
  case "$1" in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s/%s\n' "$PWD" "$1" ;;
  esac
}

# Both sides are checked before anything is built.
declare -A tool saved
for i in 0 1; do
  side=$([[ $i == 0 ]] && echo old || echo new)
  given=${positional[$i]}
  path=$(absolute "$given")
  if [[ $side == old && -d "$path" ]]; then
    saved[old]=$path
    continue
  fi
  # A tool that finds itself through the system (/proc/self/exe) sees the
  # name and folder a link points to, not the kelo the suite laid out.
  [[ ! -L "$path" ]] ||
    fail "the $side build $given is a symbolic link (to $(readlink -f -- "$path")): copy that file under the name kelo and give the copy"
  [[ -e "$path" ]] || fail "the $side build $given does not exist"
  [[ -f "$path" && -x "$path" ]] || fail "the $side build $given is not an executable file"
  [[ "$(basename -- "$path")" == kelo ]] ||
    fail "the $side build must be a file called kelo, got '$(basename -- "$path")' ($given): the tool forwards to kelo in its install folder, and the suite copies it there under the name it has. Copy it under that name (cp '$path' /some/folder/kelo) and give the copy."
  tool[$side]=$path
done

# The saved records of an old side: its record folders, in number order.
old_saved_dirs=()
if [[ -n "${saved[old]:-}" ]]; then
  while IFS= read -r dir; do
    old_saved_dirs+=("$dir")
  done < <(find "${saved[old]}" -mindepth 2 -maxdepth 2 -name '*.jsonl' -printf '%h\n' | sort -u -V)
  ((${#old_saved_dirs[@]} > 0)) ||
    fail "${positional[0]} holds no record folders (folders of <case>.jsonl files)"
fi

cd "$(dirname "$0")/.."
work=$(realpath -m "${COMPARE_DIR:-build/compare}")
build="$work/build"
mkdir -p "$work"

bash scripts/deps.sh >&2
echo "configuring the suite in $build" >&2
if ! cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELO_BIN= \
  -DKELO_BUILD_BENCH=OFF -DKELO_BUILD_FAULT_CHECKS=OFF \
  -DKELO_COMPARE_OLD="${tool[old]:-}" -DKELO_COMPARE_NEW="${tool[new]}" \
  >"$work/configure.log" 2>&1; then
  tail -n 30 "$work/configure.log" >&2
  fail "configuring failed (whole log: $work/configure.log)"
fi
suite_version=$(sed -n 's/^KELO_SUITE_VERSION:INTERNAL=//p' "$build/CMakeCache.txt")

# Each tool's records live under its SHA-256, with the suite that made them
# and the path they were made through; a side is recorded again when the
# suite or the path changed, or with --rerecord.
declare -A records
for side in old new; do
  [[ -n "${tool[$side]:-}" ]] || continue
  sha=$(sha256sum <"${tool[$side]}" | cut -d' ' -f1)
  records[$side]="$work/records/$sha"
  if [[ $side == new && "${records[new]}" == "${records[old]:-}" ]]; then
    records[new]="$work/records/$sha.again"  # the same tool twice: records of its own
  fi
done
declare -A reuse=([old]=0 [new]=0)
for side in old new; do
  dir=${records[$side]:-}
  [[ -n "$dir" ]] || continue
  if ((rerecord)) || [[ "$(cat "$dir/suite" 2>/dev/null)" != "$suite_version" ]] ||
    [[ "$(cat "$dir/tool" 2>/dev/null)" != "${tool[$side]}" ]]; then
    ((plan)) || rm -rf "$dir"
    continue
  fi
  done_runs=0
  for ((k = 1; k <= runs; k++)); do
    [[ -e "$dir/$k.done" ]] && done_runs=$((done_runs + 1))
  done
  ((done_runs == runs)) && reuse[$side]=1
done

for side in old new; do
  if [[ -n "${saved[$side]:-}" ]]; then
    echo "$side: saved records: ${old_saved_dirs[*]}" >&2
  elif ((reuse[$side])); then
    echo "$side: ${tool[$side]}: reusing $runs records in ${records[$side]}" >&2
  else
    echo "$side: ${tool[$side]}: recording $runs runs into ${records[$side]}" >&2
  fi
done
echo "suite: $suite_version; jobs: $jobs" >&2
if ((plan)); then
  exit 0
fi

targets=(kelo_compare)
for side in old new; do
  if [[ -n "${tool[$side]:-}" ]] && ! ((reuse[$side])); then
    targets+=("suite_compare_$side")
  fi
done
echo "building ${targets[*]}" >&2
if ! cmake --build "$build" -j "$jobs" --target "${targets[@]}" >"$work/build.log" 2>&1; then
  tail -n 30 "$work/build.log" >&2
  fail "building the suite failed (whole log: $work/build.log)"
fi

# One run of a side's suite: `jobs` shards of it side by side, each case
# writing its own record file.
record_run() {
  local side=$1 k=$2
  local dir="${records[$side]}" pids=() shard status=0
  mkdir -p "$dir"
  printf '%s\n' "$suite_version" >"$dir/suite"
  printf '%s\n' "${tool[$side]}" >"$dir/tool"
  rm -rf "${dir:?}/$k"
  for ((shard = 0; shard < jobs; shard++)); do
    GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard KELO_SUITE_RECORD="$dir/$k" \
      "$build/tests/handoff_integration/suite_compare_$side" >"$dir/$k.shard$shard.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=$?
  done
  # 1: some cases failed, which the comparison reports. Anything else (a
  # suite killed, a crash) leaves a record the comparison reads as cut off.
  if ((status > 1)); then
    echo "  the $side suite ended with status $status (see $dir/$k.shard*.log)" >&2
  elif ((status == 1)); then
    echo "  some cases failed (see $dir/$k.shard*.log)" >&2
  fi
  touch "$dir/$k.done"
}

# The two builds take turns, so that both see the same load on the machine
# and the runs of one build lie seconds apart, as its timestamps then show.
for ((k = 1; k <= runs; k++)); do
  for side in old new; do
    if [[ -n "${tool[$side]:-}" ]] && ! ((reuse[$side])); then
      echo "recording the $side build, run $k of $runs" >&2
      record_run "$side" "$k"
    fi
  done
done

old_dirs=() new_dirs=()
if [[ -n "${saved[old]:-}" ]]; then
  old_dirs=("${old_saved_dirs[@]}")
else
  for ((k = 1; k <= runs; k++)); do old_dirs+=("${records[old]}/$k"); done
fi
for ((k = 1; k <= runs; k++)); do new_dirs+=("${records[new]}/$k"); done
exec "$build/tests/compare/kelo_compare" "${compare_flags[@]}" "${old_dirs[@]}" -- "${new_dirs[@]}"
