#!/usr/bin/env bash
# suite_canary under the name the hostile rows (tests/hostile/row_check.sh)
# still call it by, `bash canary.sh setup|check DIR`; they run in their own
# build folder, beside this folder's. KELO_CANARY_PROGRAM names another.
exec "${KELO_CANARY_PROGRAM:-$PWD/../canary/suite_canary}" "$@"
