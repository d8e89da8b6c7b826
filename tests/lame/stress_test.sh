#!/usr/bin/env bash
# Many short encodes through lame.exe under Wine, first one at a time, then
# two at once, each bounded by a time-out that counts a hang as a failure
# (tests/tools/encode_stress.cpp): every run must end with exit code 0 and an
# MP3 file.
#
#   tests/lame/stress_test.sh BIN_DIR WORK_DIR COUNT [TIMEOUT_SECONDS]
set -uo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 BIN_DIR WORK_DIR COUNT [TIMEOUT_SECONDS]" >&2
  exit 2
fi
tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin_dir=$(realpath "$1")
mkdir -p "$2"
work=$(realpath "$2")
count=$3
timeout_ms=$(( ${4:-30} * 1000 ))

rm -rf "$work/runs"
mkdir -p "$work/runs"
# Half a second of CD audio: the encoder's start and end dominate each run.
sox -n --comment "" -r 44100 -c 2 -b 16 "$work/short.wav" synth 0.5 sine 440 vol 0.5 ||
  { echo "FAIL: sox" >&2; exit 1; }

. "$tests_dir/wine_session.sh"
trap wine_session_stop EXIT
wine_session_start "${WINEPREFIX:-$work/wineprefix}" || exit 1
win() { local path="Z:$1"; printf '%s' "${path//\//\\}"; }

status=0
for at_once in 1 2; do
  echo "lame_stress: $count encodes, $at_once at a time"
  wine "$bin_dir/encode_stress.exe" "$(win "$bin_dir/lame.exe")" "$(win "$work/short.wav")" \
    "$(win "$work/runs")" "$count" "$at_once" "$timeout_ms" </dev/null {WINE_SESSION_LOCK_FD}>&- || status=1
done
exit "$status"
