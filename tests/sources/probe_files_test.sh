#!/usr/bin/env bash
# The source probes on real files: fixtures made here by Debian's own tools
# (SoX, flac, oggenc, opusenc, lame) give the rate, channels, bits and length
# those tools put in them. FLAC, Vorbis, Opus and MP3 files with LAME's tag
# give the exact number of samples (Opus at 48 kHz); an MP3 without any tag
# is measured by its size, within two frames. Ogg FLAC (flac --ogg) gives its
# STREAMINFO; sources of six channels give six. An MP3 whose Info frame's
# count cannot be its own (LAME's count patched: too large, zero) is measured
# by its frames, within a frame of what mpg123 plays. The containers the
# decoder reads through FFmpeg (M4A of AAC and ALAC, WMA, WavPack, TTA and
# Musepack, made by ffmpeg, wavpack and mpcenc) give their source's rate,
# channels and bits (32 for AAC's and WMA's float samples) and the length
# ffmpeg decodes (WMA within a frame; Musepack the length it was made from).
# Broken files are refused.
#
#   tests/sources/probe_files_test.sh WORK_DIR
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 WORK_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
mkdir -p "$1"
work=$(realpath "$1")
for tool in sox soxi flac oggenc opusenc lame mpg123 python3 clang++ ffmpeg wavpack mpcenc; do
  command -v "$tool" >/dev/null || { echo "FAIL: no $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

probe=$work/probe_tool
probes=()
for name in source_probe compressed_probe mp4_probe asf_probe wavpack_probe monkey_probe tta_probe musepack_probe; do
  probes+=("$root/queue/$name.cpp")
done
clang++ -std=c++20 -O1 -Wall -Wextra -Werror -I"$root" "$root/tests/sources/probe_tool.cpp" "${probes[@]}" \
  "$root/tags/mp4_boxes.cpp" "$root/tags/asf_objects.cpp" "$root/utils/utf8.cpp" \
  -o "$probe" || { echo "FAIL: the probe tool did not build" >&2; exit 1; }

rm -rf "$work/files"
mkdir -p "$work/files"
cd "$work/files"
sox -V1 -n -r 44100 -c 2 -b 16 cd.wav synth 3.5 sine 440 vol 0.5
sox -V1 -n -r 96000 -c 2 -b 24 hi.wav synth 2 sine 440 vol 0.5
sox -V1 -n -r 192000 -c 1 -b 24 top.wav synth 0.5 sine 440 vol 0.5
sox -V1 -n -r 22050 -c 1 -b 16 mono.wav synth 1.3 sine 440 vol 0.5
sox -V1 -n -r 48000 -c 6 -b 16 six.wav synth 1 sine 440 vol 0.5
sox -V1 -n -r 44100 -c 2 -b 16 short.wav synth 0.01 sine 440 vol 0.5
flac -s -f cd.wav -o cd.flac
# (SoX marks files over 16 bits or 2 channels as WAVE_FORMAT_EXTENSIBLE with a
# "fact" chunk that flac passes over with a warning.)
flac -s -f hi.wav -o hi.flac 2>/dev/null
flac -s -f top.wav -o top.flac 2>/dev/null
flac -s -f six.wav -o six.flac 2>/dev/null
flac -s -f short.wav -o short.flac
oggenc -Q cd.wav -o cd.ogg
oggenc -Q mono.wav -o mono.ogg
opusenc --quiet cd.wav cd.opus
opusenc --quiet mono.wav mono.opus
lame --quiet -b 128 cd.wav cd-cbr.mp3
lame --quiet -V 2 cd.wav cd-vbr.mp3
lame --quiet -b 64 mono.wav mono.mp3
lame --quiet -t -b 128 cd.wav cd-untagged.mp3
lame --quiet --add-id3v2 --pad-id3v2-size 100000 --tt "A title" cd.wav cd-id3v2.mp3
flac -s -f --ogg cd.wav -o cd.oga
flac -s -f --ogg six.wav -o six.oga 2>/dev/null
oggenc -Q six.wav -o six.ogg
opusenc --quiet six.wav six.opus
# LAME's Info frame with its count of frames set to COUNT.
count_frames() {  # count_frames SOURCE DEST COUNT
  python3 - "$@" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
at = max(data.find(b"Xing", 0, 200), data.find(b"Info", 0, 200))
data[at + 8:at + 12] = struct.pack(">I", int(sys.argv[3]))
open(sys.argv[2], "wb").write(data)
PY
}
count_frames cd-vbr.mp3 bigcount.mp3 5000
count_frames cd-cbr.mp3 zerocount.mp3 0
played() { mpg123 -q -w "$1.wav" "$1" && soxi -s "$1.wav"; }
# A FLAC whose STREAMINFO does not know its length: written to a pipe, which
# flac cannot go back on to fill it in.
sox -V1 cd.wav -t raw - | flac -s --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 \
  --sample-rate=44100 -c - 2>/dev/null | cat >piped.flac
# Read through FFmpeg's decoders.
ff="ffmpeg -v error -y"
$ff -i cd.wav -c:a aac -b:a 160k cd.m4a
$ff -i mono.wav -c:a aac -b:a 64k mono.m4a
$ff -i six.wav -c:a aac six.m4a
$ff -i hi.wav -c:a alac hi.m4a
$ff -i cd.wav -c:a alac -movflags faststart cd-alac.m4a
$ff -i cd.wav -c:a wmav2 cd.wma
$ff -i mono.wav -c:a wmav1 mono.wma
$ff -i cd.wav -c:a wavpack cd.wv
wavpack -q hi.wav -o hi.wv >/dev/null 2>&1
wavpack -q -b256 cd.wav -o cd-hybrid.wv
wavpack -q six.wav -o six.wv >/dev/null 2>&1
$ff -i cd.wav -c:a tta cd.tta
$ff -i hi.wav -c:a tta hi.tta
mpcenc --silent cd.wav cd.mpc
decoded() { ffmpeg -v error -i "$1" -f s16le -ac 1 - | wc -c | awk '{ print $1 / 2 }'; }
# Broken: empty, text, only the first bytes.
: >empty.flac
echo "This is a text file, not FLAC at all." >text.flac
head -c 30 cd.flac >cut.flac
head -c 40 cd.opus >headers-cut.opus

failures=0
# file format rate channels bits frames [tolerance]
expect() {
  local file=$1 want="$2 $3 $4 $5" frames=$6 slack=${7:-0}
  local got
  got=$("$probe" "$file")
  read -r _ format rate channels bits length <<<"$got"
  if [ "$format $rate $channels $bits" != "$want" ] || [ $((length > frames ? length - frames : frames - length)) -gt "$slack" ]; then
    echo "FAIL: $file: got \"$format $rate $channels $bits $length\", expected \"$want $frames\" (±$slack)"
    failures=$((failures + 1))
  else
    echo "ok:   $file: $format $rate Hz, $channels channels, $bits bits, $length samples"
  fi
}
refused() {
  if [ "$("$probe" "$1")" != "$1 refused" ]; then
    echo "FAIL: $1 was not refused: $("$probe" "$1")"
    failures=$((failures + 1))
  else
    echo "ok:   $1 refused"
  fi
}

expect cd.flac flac 44100 2 16 154350
expect hi.flac flac 96000 2 24 192000
expect top.flac flac 192000 1 24 96000
expect six.flac flac 48000 6 16 48000
expect short.flac flac 44100 2 16 441
expect piped.flac flac 44100 2 16 0
expect cd.ogg vorbis 44100 2 16 154350
expect mono.ogg vorbis 22050 1 16 28665
expect cd.opus opus 48000 2 16 168000
expect mono.opus opus 48000 1 16 62400
expect cd-cbr.mp3 mp3 44100 2 16 154350
expect cd-vbr.mp3 mp3 44100 2 16 154350
expect mono.mp3 mp3 22050 1 16 28665
expect cd-id3v2.mp3 mp3 44100 2 16 154350
expect cd-untagged.mp3 mp3 44100 2 16 154350 2304
expect cd.oga flac 44100 2 16 154350
expect six.oga flac 48000 6 16 48000
expect six.ogg vorbis 48000 6 16 48000
expect six.opus opus 48000 6 16 48000
expect bigcount.mp3 mp3 44100 2 16 "$(played bigcount.mp3)" 1152
expect zerocount.mp3 mp3 44100 2 16 "$(played zerocount.mp3)" 1152
expect cd.m4a aac 44100 2 32 "$(decoded cd.m4a)"
expect mono.m4a aac 22050 1 32 "$(decoded mono.m4a)"
expect six.m4a aac 48000 6 32 "$(decoded six.m4a)"
expect hi.m4a alac 96000 2 24 192000
expect cd-alac.m4a alac 44100 2 16 154350
expect cd.wma wma 44100 2 32 "$(decoded cd.wma)" 2048
expect mono.wma wma 22050 1 32 "$(decoded mono.wma)" 2048
expect cd.wv wavpack 44100 2 16 154350
expect hi.wv wavpack 96000 2 24 192000
expect cd-hybrid.wv wavpack 44100 2 16 154350
expect six.wv wavpack 48000 6 16 48000
expect cd.tta tta 44100 2 16 154350
expect hi.tta tta 96000 2 24 192000
expect cd.mpc musepack 44100 2 16 154350
head -c 2000 cd.m4a >cut.m4a  # its moov, at the end, is cut off
for file in empty.flac text.flac cut.flac headers-cut.opus cd.wav cut.m4a; do refused "$file"; done

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all files probed as their tools wrote them"
