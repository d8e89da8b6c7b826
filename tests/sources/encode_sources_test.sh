#!/usr/bin/env bash
# Compressed sources encoded end to end: a table of small FLAC (native and in
# Ogg), Ogg Vorbis, Opus and MP3 files made here by Debian's tools (SoX, flac,
# oggenc, opusenc, lame; sources of six channels, mixed down to stereo; MP3s
# whose Info frame's count cannot be theirs, each as long as mpg123 plays it),
# queued together with broken ones in one batch of quilletc.exe under
# Wine, which decodes each with sourcedec.exe into lame.exe. Each good
# source's MP3 is as long as the source (read by mutagen, within one MP3
# frame); a source whose header cannot be read is not queued; one that breaks
# later fails its own job (its line says why, no MP3 is left), the other jobs
# run, and the exit code says a job did not complete.
#
#   tests/sources/encode_sources_test.sh WORK_DIR BIN_DIR
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../script_start.sh" "$@"
needs_programs quilletc.exe lame.exe sourcedec.exe
needs_tools sox soxi flac oggenc opusenc lame mpg123 python3
needs_mutagen

rm -rf "$work/files" "$work/out"
mkdir -p "$work/files" "$work/out"
cd "$work/files"
make_wav() {  # make_wav NAME SOX_OUTPUT_OPTIONS SYNTH_EFFECT
  # shellcheck disable=SC2086
  sox -V1 -D -n $2 "$1" $3 || { echo "FAIL: sox $1" >&2; exit 1; }
}
make_wav cd.wav "-r 44100 -c 2 -b 16" "synth 3.5 sine 440 pinknoise vol 0.5"
make_wav mono.wav "-r 22050 -c 1 -b 16" "synth 1.3 sine 660 whitenoise vol 0.4"
make_wav hi.wav "-r 96000 -c 2 -b 24" "synth 1.5 sine 440 pinknoise vol 0.5"
make_wav top.wav "-r 192000 -c 1 -b 24" "synth 0.7 sine 1000 whitenoise vol 0.5"
make_wav six.wav "-r 48000 -c 6 -b 16" "synth 1 sine 440 vol 0.5"
make_wav short.wav "-r 44100 -c 2 -b 16" "synth 0.05 sine 440 vol 0.5"

# name|made from|how
fixtures=(
  "cd-flac.flac|cd.wav|flac -s -f cd.wav -o cd-flac.flac"
  "mono-flac.flac|mono.wav|flac -s -f mono.wav -o mono-flac.flac"
  "hi-flac.flac|hi.wav|flac -s -f hi.wav -o hi-flac.flac"
  "top-flac.flac|top.wav|flac -s -f top.wav -o top-flac.flac"
  "short-flac.flac|short.wav|flac -s -f short.wav -o short-flac.flac"
  "piped-flac.flac|cd.wav|piped"
  "cd-vorbis.ogg|cd.wav|oggenc -Q cd.wav -o cd-vorbis.ogg"
  "mono-vorbis.oga|mono.wav|oggenc -Q mono.wav -o mono-vorbis.oga"
  "cd-opus.opus|cd.wav|opusenc --quiet cd.wav cd-opus.opus"
  "cbr-mp3.mp3|cd.wav|lame --quiet -b 128 cd.wav cbr-mp3.mp3"
  "vbr-mp3.mp3|cd.wav|lame --quiet -V 2 cd.wav vbr-mp3.mp3"
  "id3-mp3.mp3|cd.wav|lame --quiet --add-id3v2 --pad-id3v2-size 100000 --tt Title cd.wav id3-mp3.mp3"
  "Ёлка-歌.flac|cd.wav|flac -s -f cd.wav -o Ёлка-歌.flac"
  "cd-oggflac.oga|cd.wav|flac -s -f --ogg cd.wav -o cd-oggflac.oga"
  "six-flac.flac|six.wav|flac -s -f six.wav -o six-flac.flac"
  "six-vorbis.ogg|six.wav|oggenc -Q six.wav -o six-vorbis.ogg"
  "six-opus.opus|six.wav|opusenc --quiet six.wav six-opus.opus"
  "bigcount-mp3.mp3|bigcount-mp3.played.wav|count 5000 vbr-mp3.mp3"
  "zerocount-mp3.mp3|zerocount-mp3.played.wav|count 0 cbr-mp3.mp3"
)
for entry in "${fixtures[@]}"; do
  IFS='|' read -r name _ how <<<"$entry"
  if [ "$how" = piped ]; then
    # Written to a pipe, flac cannot go back to put the length into STREAMINFO.
    sox -V1 cd.wav -t raw - | flac -s --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 \
      --sample-rate=44100 -c - 2>/dev/null | cat >"$name"
  elif [[ $how == count* ]]; then
    # LAME's Info frame with its count of frames set to COUNT; its length is what mpg123 plays.
    read -r _ count from <<<"$how"
    python3 - "$from" "$name" "$count" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
at = max(data.find(b"Xing", 0, 200), data.find(b"Info", 0, 200))
data[at + 8:at + 12] = struct.pack(">I", int(sys.argv[3]))
open(sys.argv[2], "wb").write(data)
PY
    mpg123 -q -w "${name%.*}.played.wav" "$name" || { echo "FAIL: mpg123 on $name" >&2; exit 1; }
  else
    # shellcheck disable=SC2086
    $how 2>/dev/null || { echo "FAIL: making $name" >&2; exit 1; }
  fi
done
# Refused at intake: no header that can be read.
: >empty.flac
echo "This is a text file, not FLAC at all." >text.flac
# The Ogg pages of cd-vorbis.ogg before the first with audio (granule position 0).
python3 - cd-vorbis.ogg headers.ogg <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at, out = 0, b""
while at < len(data):
    segments = data[at + 26]
    size = 27 + segments + sum(data[at + 27:at + 27 + segments])
    if struct.unpack("<q", data[at + 6:at + 14])[0] > 0:
        break
    out += data[at:at + size]
    at += size
open(sys.argv[2], "wb").write(out)
PY
# Broken later: a flipped byte in the middle of a FLAC frame, a FLAC cut short.
python3 - cd-flac.flac flipped.flac <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 2] ^= 0xFF
open(sys.argv[2], "wb").write(bytes(data))
PY
head -c "$(($(stat -c %s cd-flac.flac) / 2))" cd-flac.flac >truncated.flac

start_wine_session

# The program's stored settings are its defaults: lame.exe beside quilletc.
wine reg delete 'HKCU\Software\Kelvarin\Quillet' /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
sources=()
for entry in "${fixtures[@]}"; do sources+=("$(win "$work/files/${entry%%|*}")"); done
for name in empty.flac text.flac headers.ogg flipped.flac truncated.flac; do
  sources+=("$(win "$work/files/$name")")
done
wine "$bin_dir/quilletc.exe" -j 2 -b 128 -o "$(win "$work/out")" "${sources[@]}" \
  </dev/null >"$work/run.out" 2>"$work/run.err" {WINE_SESSION_LOCK_FD}>&-
code=$?
tr -d '\r' <"$work/run.out" >"$work/run.txt"
tr -d '\r' <"$work/run.err" >>"$work/run.txt"
[ "$code" -eq 1 ] && pass "exit code 1: a job did not complete" || fail "exit code $code, not 1"

for name in empty.flac text.flac headers.ogg; do
  if grep -q "^Not included.*$name\$" "$work/run.txt"; then pass "$name: not included"; else fail "$name: no refusal"; fi
done
for name in flipped.flac truncated.flac; do
  line=$(grep -F "${name%.*}" "$work/run.txt" | grep "Failed: source" | head -n 1)
  if [ -n "$line" ]; then pass "$name: $line"; else fail "$name: its job did not fail with a reason"; fi
  [ -e "$work/out/${name%.*}.mp3" ] && fail "$name: a partial MP3 is left" || pass "$name: no MP3 left"
done

# Each good source: an MP3 as long as the WAV it was made from, within one frame.
for entry in "${fixtures[@]}"; do
  IFS='|' read -r name made _ <<<"$entry"
  mp3="$work/out/${name%.*}.mp3"
  if [ ! -s "$mp3" ]; then fail "$name: no MP3"; continue; fi
  verdict=$(/usr/bin/python3 - "$mp3" "$(soxi -D "$made")" <<'PY'
import sys
from mutagen.mp3 import MP3
info = MP3(sys.argv[1]).info
expected = float(sys.argv[2])
frame = 1152.0 / info.sample_rate if info.sample_rate >= 32000 else 576.0 / info.sample_rate
difference = abs(info.length - expected)
print(("ok" if difference <= frame else "bad") +
      f" {info.length:.4f} s against {expected:.4f} s at {info.sample_rate} Hz")
PY
)
  case $verdict in
    ok*) pass "$name: ${verdict#ok }" ;;
    *) fail "$name: ${verdict#bad }" ;;
  esac
done

if [ "$failures" -ne 0 ]; then
  echo "--- quilletc's output:"
  cat "$work/run.txt"
  echo "FAIL: $failures of the checks"
  exit 1
fi
echo "PASS: every source encoded as long as itself; broken ones refused or failed alone"
