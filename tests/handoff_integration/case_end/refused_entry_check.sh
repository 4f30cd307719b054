#!/bin/bash
# Makes a sandbox holding a file that no one holds and that Windows cannot
# delete (read-only, and immutable on the Linux file system under Wine, so
# clearing the attribute fails too), then runs the removal test that needs
# it. Root ignores permission bits but not the immutable flag.
# Usage: refused_entry_check.sh WINE_RUN PREFIX case_end_test.exe
set -u
work=$(mktemp -d)
cleanup() {
  chattr -i "$work/tree/stuck" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/tree"
echo stuck >"$work/tree/stuck"
chmod 444 "$work/tree/stuck"
if ! chattr +i "$work/tree/stuck" 2>"$work/chattr.err"; then
  echo "skipped: cannot make a file immutable here: $(cat "$work/chattr.err")"
  exit 77
fi
KELO_TEST_REFUSED_TREE="Z:$(printf '%s' "$work/tree" | tr / '\\')" \
  "$@" --gtest_filter='RemoveTreeRefusedTest.*'
