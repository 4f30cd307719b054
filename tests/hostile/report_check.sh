#!/bin/bash
# GoogleTest's XML and JSON reports of cases that fail against a tool that
# dies by SIGKILL, as CI shows them: each case is reported at the line that
# defines it in its own source file, its failure message holds the repro
# lines the terminal shows under it, and the run's end names the signal.
# Usage: report_check.sh SUITE SOURCE_DIR, SUITE built against the hostile
# tool, whose mode dies_by_signal every run here inherits; SOURCE_DIR the
# suite's sources (tests/handoff_integration).
set -u
export KELO_HOSTILE_MODE=dies_by_signal
suite=$1
sources=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "report_check: $*"
  echo "--- suite output:"
  head -c 4000 "$scratch/out"
  exit 1
}

# One case that fails with a message of its own, one with the equality
# report of an exit code.
cases=(trampoline_forwards_to_new_binary:cases_trampoline.cc
  handoff_none_when_manifest_missing_passes_through:cases_passthrough.cc)
filter=
for entry in "${cases[@]}"; do filter+="${filter:+:}*.${entry%%:*}"; done

for format in xml json; do
  report=$scratch/report.$format
  "$suite" --gtest_filter="$filter" --gtest_output="$format:$report" >"$scratch/out" 2>&1 &&
    fail "the cases passed against a tool that dies by a signal"
  [ -s "$report" ] || fail "no $format report written"
  # GoogleTest's JSON writes a slash as \/; XML keeps the message as it is
  # in the failure's character data.
  text=$scratch/report.text
  sed 's#\\/#/#g' "$report" >"$text"
  mapfile -t repro < <(grep -E '^  .*  # run [0-9]+: ' "$scratch/out")
  [ "${#repro[@]}" -eq 2 ] || fail "expected 2 repro lines on stdout (one a case), got ${#repro[@]}"
  for line in "${repro[@]}"; do
    case $line in
      *"# run 1: killed by SIGKILL (exit -9) after "*) ;;
      *) fail "the repro line does not name the signal: $line" ;;
    esac
    grep -qF -- "${line#  }" "$text" || fail "the $format report lacks the repro line: $line"
  done
  grep -qF 'tool runs of this case' "$text" || fail "the $format report lacks the repro heading"
  grep -qF 'Which is: killed by SIGKILL (exit -9)' "$text" ||
    fail "the $format report's equality failure does not name the signal"
  for entry in "${cases[@]}"; do
    name=${entry%%:*}
    file=${entry#*:}
    line=$(grep -n "^CASE_DEFINITION($name)" "$sources/$file" | cut -d: -f1)
    [ -n "$line" ] || fail "no definition of $name in $sources/$file"
    if [ "$format" = xml ]; then
      position=$(grep -o "<testcase name=\"$name\" file=\"[^\"]*\" line=\"[0-9]*\"" "$text")
      want="file=\"[^\"]*/$file\" line=\"$line\""
    else
      position=$(tr -d '\n' <"$text" | grep -o "\"name\": \"$name\",[^}]*\"line\": [0-9]*")
      want="\"file\": \"[^\"]*/$file\",[[:space:]]*\"line\": $line"
    fi
    grep -qE -- "$want" <<<"$position" ||
      fail "$name is reported at '$position' in the $format report, not at $file:$line"
  done
done
echo "report_check: XML and JSON name each case's own file and line, carry its repro lines and the signal"
