#!/usr/bin/env bash
# Every command the README shows, run as the README says (in this build
# folder for build/suite and build/default, with a copy of a tool for
# /abs/path/to/kelo),
# and what the README says of it checked. A command the README shows that
# this script does not know fails the check, so a new one gets a check (or
# a stated reason why CI cannot run it).
#   readme_check.sh README BUILD_DIR SOURCE_DIR STAND_IN BYTE_SUITE [MUTANT_SUITE]
# BYTE_SUITE: a suite built for a tool that writes "bad \377 byte" on stderr
# and fails. MUTANT_SUITE: a suite built for a tool that never forwards,
# which fails the case the README's failure sample shows.
set -uo pipefail

readme=$1
build=$2
source_dir=$3
stand_in=$4
byte_suite=$5
mutant_suite=${6:-}
suite=$build/tests/handoff_integration/handoff_integration
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# has OUTPUT TEXT WHAT: OUTPUT holds TEXT, verbatim.
has() {
  [[ $1 == *"$2"* ]] || fail "$3: the output has no '$2':"$'\n'"$(tail -n 20 <<<"$1")"
}

# The commands: indented lines of the README that start as a command does.
commands=$(sed -n 's/^    \(\(bash \|cmake \|ctest \|build\/\|[A-Z_][A-Z_]*=\).*\)$/\1/p' "$readme" |
  sed 's/[[:space:]]*#.*$//')
[[ -n "$commands" ]] || fail "no command found in $readme"

# The README's sample lines of a failing case, those without a path, a pid
# or a time in them.
failure_sample() {
  sed -n '/Shortened, from a build that never forwards:$/,/^- /p' "$readme" |
    sed -n 's/^    //p' | grep -vE '…|/tmp/|[0-9]+ ms\)'
}

tool_copy=$scratch/tools/kelo
mkdir -p "$scratch/tools"
cp "$stand_in" "$tool_copy"

check() {
  local command=$1 out rc
  case "$command" in
    "bash scripts/run-suite.sh" | "KELO_BIN=/abs/path/to/kelo bash scripts/run-suite.sh")
      # The whole build and run: what it would run is checked here, the run
      # itself is CI's default stage.
      local given=()
      [[ $command == KELO_BIN=* ]] && given=(KELO_BIN=/abs/path/to/kelo)
      out=$(cd "$source_dir" && env -u KELO_BIN "${given[@]}" bash scripts/run-suite.sh --plan 2>&1)
      has "$out" "ctest --preset suite" "$command"
      if ((${#given[@]})); then
        has "$out" "cmake --preset suite -DKELO_BIN=/abs/path/to/kelo" "$command"
      fi
      ;;
    "bash scripts/run-tests.sh")
      # CI itself (.ci/run): every stage, an hour; not run from inside it.
      ;;
    "cmake --preset suite -DKELO_BIN=/abs/path/to/kelo")
      # The same configuration in a scratch folder, for a copy of the
      # stand-in: accepted, and its tests name that tool.
      out=$(cd "$source_dir" && cmake --preset suite -B "$scratch/by-hand" -DKELO_BIN="$tool_copy" 2>&1) ||
        fail "$command: $out"
      out=$(ctest --test-dir "$scratch/by-hand" -N 2>&1)
      has "$out" "suite.tool: $tool_copy" "$command, then ctest -N"
      # What the README says of that build: no debug information.
      local flags
      flags=$(sed -n 's/^CMAKE_CXX_FLAGS_RELEASE:[A-Z]*=//p' "$scratch/by-hand/CMakeCache.txt")
      [[ $(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$scratch/by-hand/CMakeCache.txt") == Release &&
        $flags != *-g* ]] || fail "$command: the main job's build is said to have no debug information, but compiles with '$flags'"
      ;;
    "cmake --build --preset suite" | "ctest --preset suite -j 8")
      # This build folder's own build and CTest run, which this check is
      # part of.
      ;;
    "build/suite/tests/handoff_integration/handoff_integration")
      out=$("$suite" 2>&1) || fail "$command: exit $?:"$'\n'"$out"
      has "$out" "suite: handoff_integration " "$command names the suite"
      has "$out" "tool under test: $stand_in, " "$command names the tool"
      has "$out" "[  SKIPPED ] handoff_integration.chain_root_still_uses_stdio_relay" "$command"
      has "$out" "[  PASSED  ] 19 tests." "$command"
      # The options the README names beside it.
      out=$("$suite" --gtest_filter='*trampoline*' 2>&1) || fail "--gtest_filter=*trampoline*: exit $?"
      has "$out" "[  PASSED  ] 2 tests." "--gtest_filter=*trampoline*"
      out=$("$suite" --gtest_filter='*chain_root*' --gtest_also_run_disabled_tests 2>&1) ||
        fail "--gtest_also_run_disabled_tests: exit $?"
      has "$out" "[       OK ] handoff_integration.chain_root_still_uses_stdio_relay" \
        "--gtest_also_run_disabled_tests runs the ignored case"
      out=$("$suite" --gtest_list_tests 2>&1)
      [[ $(grep -c '^  ' <<<"$out") == 20 ]] || fail "--gtest_list_tests lists no 20 cases:"$'\n'"$out"
      ;;
    "KELO_SUITE_KEEP=1 build/suite/tests/handoff_integration/handoff_integration --gtest_filter='*trampoline_forwards*'")
      out=$(KELO_SUITE_KEEP=1 "$suite" --gtest_filter='*trampoline_forwards*' 2>&1)
      has "$out" "[  PASSED  ] 1 test." "$command"
      [[ $out != *"kept ("* ]] || fail "$command: a passing case kept its sandboxes"
      if [[ -n "$mutant_suite" ]]; then
        mkdir -p "$scratch/keep"
        out=$(TMPDIR=$scratch/keep KELO_SUITE_KEEP=1 "$mutant_suite" \
          --gtest_filter='*trampoline_forwards*' 2>&1)
        local kept
        kept=$(sed -n 's/^kept (KELO_SUITE_KEEP=1): //p' <<<"$out")
        [[ $(wc -l <<<"$kept") == 2 ]] || fail "$command, failing: no two kept folders:"$'\n'"$out"
        ls "$scratch"/keep/kelo-suite-*/kelo-suite-run-1.stderr >/dev/null 2>&1 ||
          fail "$command, failing: no kelo-suite-run-1.stderr in a kept home"
      fi
      ;;
    "KELO_SUITE_IN_PROCESS=1 gdb --args build/default/tests/handoff_integration/handoff_integration --gtest_filter='*trampoline_forwards*'")
      out=$(KELO_SUITE_IN_PROCESS=1 gdb -batch -ex run --args "$suite" \
        --gtest_filter='*trampoline_forwards*' 2>&1)
      has "$out" "[  PASSED  ] 1 test." "$command"
      ;;
    *)
      fail "the README shows a command this check does not know: $command"
      ;;
  esac
}

while IFS= read -r command; do
  check "$command"
done <<<"$commands"

# The failure the README shows, from a build that never forwards.
if [[ -n "$mutant_suite" ]]; then
  out=$("$mutant_suite" --gtest_filter='*trampoline_forwards_to_new_binary' 2>&1)
  sample=$(failure_sample)
  (($(wc -l <<<"$sample") >= 5)) || fail "the README's failure sample was not found:"$'\n'"$sample"
  while IFS= read -r line; do
    has "$out" "$line" "the README's failure sample"
  done <<<"$sample"
fi

# A byte that is no UTF-8 in a stream shows as U+FFFD, as the README says.
out=$("$byte_suite" --gtest_filter='*trampoline_forwards_to_new_binary' 2>&1)
has "$out" "got stderr='bad "$'\xef\xbf\xbd'" byte'" "a stream with a byte that is no UTF-8"
[[ $out != *'\xff'* ]] || fail "a byte that is no UTF-8 in a stream was shown escaped, as \\xff"
readme_says=$(tr '\n' ' ' <"$readme" | tr -s ' ')
[[ $readme_says == *'A byte that is no UTF-8 shows as U+FFFD (`'$'\xef\xbf\xbd''`) in a stream'* ]] ||
  fail "the README does not say that a byte that is no UTF-8 in a stream shows as U+FFFD"

# The default preset's name says what its build is: RelWithDebInfo compiles
# with -DNDEBUG, so no assert of the suite or the stand-in is checked.
flags=$(sed -n 's/^CMAKE_CXX_FLAGS_RELWITHDEBINFO:[A-Z]*=//p' "$build/CMakeCache.txt")
shown=$(cd "$source_dir" && cmake --list-presets 2>/dev/null | sed -n 's/^  "default" *- //p')
if [[ $flags == *-DNDEBUG* && ($shown != *NDEBUG* || $shown == *"with-asserts"*) ]]; then
  fail "the default preset is shown as '$shown', but its build compiles with '$flags'"
fi

((failures == 0)) && echo "every command the README shows does what it says"
exit $((failures > 0))
