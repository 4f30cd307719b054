#!/usr/bin/env bash
# compare.tools_script: what scripts/compare-tools.sh does before it builds
# anything, checked through --plan (which configures and stops): both names
# checked first, a link refused, saved records accepted for the old side, a
# side recorded before by the same suite through the same path reused, and
# -j / COMPARE_JOBS, --help and its exit status table.
#   compare_tools_check.sh <compare-tools.sh> <a kelo binary>
set -uo pipefail
script=$1
kelo=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export COMPARE_DIR="$scratch/work"
failures=0

# expect <want status> <pattern> <what> -- command...: the command's status
# and its stderr (or stdout) matched against the pattern.
expect() {
  local want=$1 pattern=$2 what=$3
  shift 4
  local out status
  out=$("$@" 2>&1)
  status=$?
  if [[ $status != "$want" ]] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL: $what: status $status (want $want), output:" >&2
    sed 's/^/  | /' <<<"$out" >&2
    echo "  wanted a line matching: $pattern" >&2
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

mkdir -p "$scratch/dev" "$scratch/links" "$scratch/other" "$scratch/saved/1" "$scratch/saved/2"
cp "$kelo" "$scratch/dev/kelo-dev"
cp "$kelo" "$scratch/dev/kelo"
cp "$kelo" "$scratch/other/kelo"
ln -s "$scratch/dev/kelo-dev" "$scratch/links/kelo"
echo '{}' >"$scratch/saved/1/a.jsonl"
echo '{}' >"$scratch/saved/2/a.jsonl"
sha=$(sha256sum <"$kelo" | cut -d' ' -f1)

expect 0 '^  2  could not compare' "--help has the exit status table" -- bash "$script" --help
expect 0 '^  -j N, --jobs N' "--help names -j" -- bash "$script" --help

# Names are checked before anything is configured or built.
expect 2 "must be a file called kelo, got 'kelo-dev'" "an old build not called kelo" -- \
  bash "$script" "$scratch/dev/kelo-dev" "$scratch/dev/kelo"
expect 2 "the new build must be a file called kelo, got 'kelo-dev'" "a new build not called kelo" -- \
  bash "$script" "$scratch/dev/kelo" "$scratch/dev/kelo-dev"
if [[ -e "$COMPARE_DIR" ]]; then
  echo "FAIL: a wrong name still made $COMPARE_DIR" >&2
  failures=$((failures + 1))
fi
expect 2 "RUNS=1: with one record a side" "one run a side without --allow-one-record" -- \
  bash "$script" "$scratch/dev/kelo" "$scratch/other/kelo" 1
expect 2 "must be a whole number from 1, got '0'" "-j 0" -- \
  bash "$script" -j 0 "$scratch/dev/kelo" "$scratch/other/kelo"

# A link named kelo is refused, on either side: the tool would see the name
# it points to, and its records would pass for those of a copy.
expect 2 "the new build $scratch/links/kelo is a symbolic link \\(to $scratch/dev/kelo-dev\\): copy that file" \
  "a link named kelo as the new side" -- bash "$script" --plan "$scratch/dev/kelo" "$scratch/links/kelo"
expect 2 "the old build $scratch/links/kelo is a symbolic link" \
  "a link named kelo as the old side" -- bash "$script" --plan "$scratch/links/kelo" "$scratch/dev/kelo"
expect 0 "^new: $scratch/other/kelo: recording 3 runs into $COMPARE_DIR/records/$sha.again\$" \
  "the same bytes twice: records of their own" -- bash "$script" --plan "$scratch/dev/kelo" "$scratch/other/kelo"
expect 0 "jobs: 3\$" "COMPARE_JOBS" -- env COMPARE_JOBS=3 bash "$script" --plan "$scratch/dev/kelo" "$scratch/other/kelo"
expect 0 "^old: saved records: $scratch/saved/1 $scratch/saved/2\$" "a folder of saved records as the old side" -- \
  bash "$script" --plan "$scratch/saved" "$scratch/other/kelo"

# A side recorded before by the same suite is reused; by another suite, or
# with --rerecord, it is recorded again.
version=$(sed -n 's/^KELO_SUITE_VERSION:INTERNAL=//p' "$COMPARE_DIR/build/CMakeCache.txt")
mkdir -p "$COMPARE_DIR/records/$sha"
printf '%s\n' "$version" >"$COMPARE_DIR/records/$sha/suite"
printf '%s\n' "$scratch/dev/kelo" >"$COMPARE_DIR/records/$sha/tool"
touch "$COMPARE_DIR/records/$sha/"{1,2,3}.done
expect 0 "^old: $scratch/dev/kelo: reusing 3 records in $COMPARE_DIR/records/$sha\$" "an old side recorded before" -- \
  bash "$script" --plan "$scratch/dev/kelo" "$scratch/other/kelo"
expect 0 "^old: $scratch/dev/kelo: recording 4 runs" "more runs than were recorded" -- \
  bash "$script" --plan "$scratch/dev/kelo" "$scratch/other/kelo" 4
expect 0 "^old: $scratch/dev/kelo: recording 3 runs" "--rerecord" -- \
  bash "$script" --plan --rerecord "$scratch/dev/kelo" "$scratch/other/kelo"
# Records of the same bytes made through another path (a link, before links
# were refused, or a copy elsewhere) are not taken for this tool's.
printf '%s\n' "$scratch/links/kelo" >"$COMPARE_DIR/records/$sha/tool"
expect 0 "^old: $scratch/dev/kelo: recording 3 runs" "records made through another path" -- \
  bash "$script" --plan "$scratch/dev/kelo" "$scratch/other/kelo"
rm "$COMPARE_DIR/records/$sha/tool"
expect 0 "^old: $scratch/dev/kelo: recording 3 runs" "records that do not say their path" -- \
  bash "$script" --plan "$scratch/dev/kelo" "$scratch/other/kelo"
printf '%s\n' "$scratch/dev/kelo" >"$COMPARE_DIR/records/$sha/tool"
echo "another suite" >"$COMPARE_DIR/records/$sha/suite"
expect 0 "^old: $scratch/dev/kelo: recording 3 runs" "records of another suite" -- \
  bash "$script" --plan "$scratch/dev/kelo" "$scratch/other/kelo"

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
