#!/usr/bin/env bash
# The soak test: quillet with the test encoder under faults, in a Wine prefix
# of its own (build/wineprefix-soak). A batch of 2,000 short jobs is ended by
# force at three random moments and started again with "-continue"; then
# 10,000 files are queued, ended by force, restored and queued again. Prints
# the figures (jobs run again per forced end, time until the batch went on)
# and fails when a job was lost, doubled or run again without need.
#
#   bash scripts/soak.sh [JOBS [FORCED_ENDS [INTAKE [SEED]]]]
#
# The ctest test "soak" runs a short version (60 jobs, 600 files).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)

bash scripts/install-deps.sh
bash scripts/build.sh

jobs=${1:-2000}
ends=${2:-3}
intake=${3:-10000}
seed=${4:-$RANDOM}
work="$root/build/soak"
rm -rf "$work"
WINEPREFIX="$root/build/wineprefix-soak" \
  bash tests/run_under_wine.sh build/bin/soak_driver.exe "Z:$work" "$jobs" "$ends" "$intake" "$seed"
