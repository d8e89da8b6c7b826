#!/usr/bin/env bash
# The lame.exe that ships beside quillet encodes exactly as Debian's own lame:
# a table of WAV and AIFF files, made here with SoX, each encoded with
# quillet's kinds of command line by lame.exe under Wine and by Debian's
# /usr/bin/lame, gives the same MP3 file byte for byte. MP3 input
# (--mp3input) and decoding (--decode) are compared the same way.
#
# One kind of source gives other bytes, by design of the two builds: 8-bit
# WAV files. Debian's lame reads its input through libsndfile; lame.exe uses
# LAME's own reader, which centres each unsigned 8-bit sample by setting the
# byte below it to 0x7F (frontend/get_audio.c, unpack_read_samples), a step
# of 127/32768 that libsndfile does not add. There the files must hold the
# same frames (decoded, the same number of samples), not the same bytes.
#
#   tests/lame/same_as_debian_test.sh BIN_DIR WORK_DIR
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BIN_DIR WORK_DIR" >&2
  exit 2
fi
tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin_dir=$(realpath "$1")
mkdir -p "$2"
work=$(realpath "$2")
lame_exe="$bin_dir/lame.exe"
[ -f "$lame_exe" ] || { echo "FAIL: no $lame_exe" >&2; exit 1; }
command -v lame >/dev/null || { echo "FAIL: no Debian lame (package lame)" >&2; exit 1; }

rm -rf "$work/files"
mkdir -p "$work/files"
cd "$work/files"
# name: SoX's output options and its synth effect (a tone over noise keeps
# the quantizer busy; SoX's noise is the same on every run, and -D leaves out
# the dither, which is not).
fixtures=(
  "cd.wav|-r 44100 -c 2 -b 16|synth 4 sine 440 pinknoise vol 0.5"
  "mono48.wav|-r 48000 -c 1 -b 16|synth 3 sine 1000 whitenoise vol 0.3"
  "low22.wav|-r 22050 -c 2 -b 16|synth 2 square 220 brownnoise vol 0.4"
  "phone8.wav|-r 8000 -c 1 -b 16|synth 2 sine 300 vol 0.6"
  "deep.wav|-r 44100 -c 2 -b 24|synth 2 sine 440 pinknoise vol 0.5"
  "deep.aiff|-r 96000 -c 2 -b 24|synth 2 sine 440 pinknoise vol 0.5"
  "eight.wav|-r 44100 -c 1 -b 8 -e unsigned-integer|synth 2 sine 500 vol 0.5"
  "cd.aiff|-r 44100 -c 2 -b 16|synth 3 pluck 220 pinknoise vol 0.5"
  "mono32.aiff|-r 32000 -c 1 -b 16|synth 2 sawtooth 330 vol 0.5"
  "silence.wav|-r 44100 -c 2 -b 16|trim 0 1"
  "short.wav|-r 44100 -c 2 -b 16|synth 0.01 sine 440"
)
for entry in "${fixtures[@]}"; do
  IFS='|' read -r name format effect <<<"$entry"
  # shellcheck disable=SC2086
  sox -D -n --comment "" $format "$name" $effect 2>/dev/null || { echo "FAIL: sox $name" >&2; exit 1; }
done

. "$tests_dir/wine_session.sh"
trap wine_session_stop EXIT
wine_session_start "${WINEPREFIX:-$work/wineprefix}" || exit 1
win() { local path="Z:$1"; printf '%s' "${path//\//\\}"; }

failures=0
cases=0
# compare FILE OUTPUT SWITCHES...: both encoders, the same switches, the same bytes.
compare() {
  local input=$1 output=$2
  shift 2
  cases=$((cases + 1))
  rm -f "debian-$output" "windows-$output"
  lame --quiet "$@" "$input" "debian-$output" 2>/dev/null
  local debian=$?
  wine "$lame_exe" --quiet "$@" "$(win "$work/files/$input")" "$(win "$work/files/windows-$output")" \
    </dev/null >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
  local windows=$?
  local sizes="sizes $(stat -c %s "debian-$output" 2>/dev/null) and $(stat -c %s "windows-$output" 2>/dev/null)"
  if [ "$debian" -ne 0 ] || [ "$windows" -ne 0 ]; then
    echo "FAIL: $input $*: exit codes $debian (Debian) and $windows (lame.exe)" >&2
    failures=$((failures + 1))
  elif [ "$input" = eight.wav ]; then
    lame --quiet --decode "debian-$output" debian-decoded.wav && lame --quiet --decode "windows-$output" windows-decoded.wav
    local samples="$(stat -c %s debian-decoded.wav) and $(stat -c %s windows-decoded.wav) bytes decoded"
    if [ "$(stat -c %s debian-decoded.wav)" -eq "$(stat -c %s windows-decoded.wav)" ]; then
      echo "ok: $input $* (8-bit: the same frames, $samples)"
    else
      echo "FAIL: $input $*: 8-bit, $sizes, $samples" >&2
      failures=$((failures + 1))
    fi
  elif ! cmp -s "debian-$output" "windows-$output"; then
    echo "FAIL: $input $*: $(cmp -l "debian-$output" "windows-$output" | wc -l) bytes differ, $sizes" >&2
    failures=$((failures + 1))
  else
    echo "ok: $input $* ($(stat -c %s "debian-$output") bytes)"
  fi
}

# Quillet's command lines: bitrate, channel mode, VBR with the info tag,
# checksums, copy and copyright flags, the quality and psycho-acoustic
# switches, free parameters.
switch_sets=(
  "-b 128 -m s"
  "-b 192 -m j -h"
  "-b 320 -m f -p -o -c"
  "-b 64 -m m"
  "-b 128 -m j -v -V 2 -t"
  "-b 32 -m s -k -d -f"
  "-b 160 -m j -v -V 6"
)
n=0
for entry in "${fixtures[@]}"; do
  name=${entry%%|*}
  for switches in "${switch_sets[@]}"; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    compare "$name" "$n.mp3" $switches
  done
done

# MP3 in: Debian's MP3 of the CD fixture, encoded again and decoded.
lame --quiet -b 192 cd.wav source.mp3
compare source.mp3 again.mp3 --mp3input -b 96 -m j
compare source.mp3 decoded.wav --decode

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
