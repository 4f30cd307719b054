#!/bin/sh
# Stands in for a suite that dies by a signal while running its one case:
# the verdict runner must not count that as a check that fired.
if [ "$1" = "--gtest_list_tests" ]; then
  printf 'Crash.\n  crashing_case\n'
  exit 0
fi
kill -SEGV $$
