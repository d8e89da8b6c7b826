#!/usr/bin/env bash
# The cost of "Check each MP3" with "ReplayGain" (track and album): each MP3
# decoded once more after its encoder, in the slot's decoder. quillet.exe
# under Wine encodes a batch of generated files with "Parallel jobs" set to
# "Auto", from WAV and from FLAC sources, with both settings off and with
# both on; each configuration runs ROUNDS times (default 3), the rounds
# alternating, and the median wall time counts. It prints the times and the
# cost of the check and the measurement in % (target: at most 5 %).
#
# Usage: [ROUNDS=N] bash scripts/bench-check.sh [count:seconds]   (default 20:30)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)

bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null

entry=${1:-20:30}
count=${entry%%:*}
seconds=${entry##*:}
rounds=${ROUNDS:-3}
bench="$root/build/bench-check"

. scripts/bench-session.sh
bench_session_start
setting Parallel 0
# An album of the batch's files: the album values wait for the last of them.
setting SourceTags 1

# The same generated sound as WAV and as FLAC files of one album.
bench_make_files "$bench/wav" "$count" "$seconds"
rm -rf "$bench/flac"
mkdir -p "$bench/flac/in"
for wav in "$bench"/wav/in/*.wav; do
  name=$(basename "${wav%.wav}")
  flac -s -f -T ARTIST=Bench -T ALBUM=Batch -T "TITLE=$name" "$wav" -o "$bench/flac/in/$name.flac"
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "${count} files of ${seconds} s, Parallel jobs: Auto ($(nproc) logical processors), $rounds rounds each"
printf '%-6s %12s %12s %8s\n' source "off s" "on s" "cost %"
for kind in wav flac; do
  off=()
  on=()
  for ((round = 1; round <= rounds; round++)); do
    setting Verify 0
    setting ReplayGain 0
    off+=("$(bench_run_quillet "$bench/$kind" 1800 "$bench/$kind-off.log")")
    setting Verify 1
    setting ReplayGain 2
    on+=("$(bench_run_quillet "$bench/$kind" 1800 "$bench/$kind-on.log")")
  done
  without=$(median "${off[@]}")
  with=$(median "${on[@]}")
  printf '%-6s %12.2f %12.2f %8.1f\n' "$kind" "$without" "$with" \
    "$(awk -v a="$with" -v b="$without" 'BEGIN { printf "%.1f", (a / b - 1) * 100 }')"
done
setting Verify 0
setting ReplayGain 0
