#!/usr/bin/env bash
# Installs what is missing, builds, and runs COUNT short encodes (default
# 2,000) through the lame.exe that ships beside quillet and that the tests
# use, one at a time and then two at once, each bounded by a time-out of
# TIMEOUT seconds (default 30) that counts a hang as a failure. Passes with
# 0 hangs and 0 failed runs. The ctest test "lame_stress" runs 100 of each.
#
#   bash scripts/stress-lame.sh [COUNT [TIMEOUT]]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null
WINEPREFIX="$(pwd)/build/wineprefix" bash tests/lame/stress_test.sh build/bin build/lame-stress "${1:-2000}" "${2:-30}"
