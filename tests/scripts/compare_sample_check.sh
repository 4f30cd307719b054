#!/usr/bin/env bash
# The plain report that docs/compare-and-recording.md shows, made as it says:
# three records of the suite against the stand-in (old) and three against
# the build whose `list` adds a line on stderr (new), compared. Every line
# of the sample but the elided one must be in the report, word for word;
# a … inside a line stands for a measured figure, which differs run to run.
#   compare_sample_check.sh DOC KELO_COMPARE OLD_SUITE NEW_SUITE
set -uo pipefail

doc=$(realpath "$1")
compare=$(realpath "$2")
old_suite=$(realpath "$3")
new_suite=$(realpath "$4")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

sample=$(sed -n '/^The plain report, for the stand-in as the old build/,/^    moved: /p' "$doc" |
  sed -n 's/^    //p' | grep -v '^…$' | grep -v '^$')
if (($(wc -l <<<"$sample") < 8)); then
  echo "FAIL: no sample report found in $doc:"$'\n'"$sample"
  exit 1
fi

# A side's records are made one after another: records of one side made at
# once can write the same second into the listeners' "started" times, and a
# value that varies on one side only is rightly reported as one that
# stopped (or started) varying.
for k in 1 2 3; do
  KELO_SUITE_RECORD=$scratch/old/$k "$old_suite" >"old-$k.log" 2>&1 &
  old_pid=$!
  KELO_SUITE_RECORD=$scratch/new/$k "$new_suite" >"new-$k.log" 2>&1
  wait "$old_pid"
done

report=$("$compare" old/1 old/2 old/3 -- new/1 new/2 new/3 2>&1)
failures=0
while IFS= read -r line; do
  pattern=$(sed -e 's/[][\\.*^$/]/\\&/g' -e 's/…/[0-9.]*/g' <<<"$line")
  if ! grep -qx -- "$pattern" <<<"$report"; then
    echo "FAIL: the sample's line '$line' is not in the report"
    failures=$((failures + 1))
  fi
done <<<"$sample"
if ((failures)); then
  echo "the report:"$'\n'"$report"
  exit 1
fi
echo "the sample report is what kelo_compare prints"
