#!/usr/bin/env bash
# sourcedec.exe's ranges and pieces: a table of sources made here by Debian's
# tools (SoX makes the WAV and AIFF files; flac, oggenc, opusenc, lame,
# ffmpeg and wavpack encode them), each decoded whole by sourcedec.exe and
# then in ranges of sample frames (from 0, across frame and block
# boundaries, to the end, one frame, at a FLAC seek point and between two,
# FLAC with and without a seek table, and one written to a pipe, which knows
# neither its length nor its MD5 signature; MP3 at 128 kbps, VBR and 32 kbps,
# whose bit reservoir reaches back over several frames), in one serve process:
#   each range's WAV holds exactly the frames [FIRST, END) of the whole
#   decode, byte for byte, with its format;
#   with "stereo" (six channels), "16" (a 24-bit WAV) and "salvage" (a cut
#   Vorbis file) the range is the same cut of the whole decode with them;
#   pieces of two files follow each other: the cuts of both decodes, in order;
#   a range past the stream's end fails with 4, FIRST >= END and a range that
#   is no range with 1, a piece of another rate with 2 and a message that
#   names the piece;
#   the check of an MP3 encoded from a ranged decode, with "-" for the
#   source's length, takes the range's length (it passes; the whole
#   source's length would call the MP3 too short).
# The one-shot switches (--range, --piece) write to standard output, whose
# header promises END - FIRST frames (the sum for bounded pieces).
#
#   tests/sources/range_test.sh WORK_DIR BIN_DIR
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../script_start.sh" "$@"
needs_programs sourcedec.exe
needs_tools sox flac oggenc opusenc lame ffmpeg wavpack python3
decoder="$bin_dir/sourcedec.exe"

rm -rf "$work/files"
mkdir -p "$work/files"
cd "$work/files"
# 20 s: 882000 frames at 44100 Hz; FLAC's blocks are 4096 frames.
tone="synth 20 sine 440 pinknoise vol 0.5"
sox -R -V1 -D -n -r 44100 -c 2 -b 16 base.wav $tone
sox -R -V1 -D -n -r 44100 -c 2 -b 24 base24.wav $tone
sox -R -V1 -D -n -r 48000 -c 2 -b 16 other-rate.wav synth 2 sine 440
sox -R -V1 -D -n -r 48000 -c 6 -b 16 six.wav synth 20 sine 440 sine 550 sine 660 sine 80 sine 880 sine 990 vol 0.5
ff="ffmpeg -v error -y"

# name|how it is made
sources=(
  "wav16.wav|cp base.wav wav16.wav"
  "wav24.wav|cp base24.wav wav24.wav"
  "aiff.aiff|sox -V1 base.wav aiff.aiff"
  "float.wav|sox -V1 base.wav -e floating-point -b 32 float.wav"
  "seek.flac|flac -s -S 1s base.wav -o seek.flac"
  "noseek.flac|flac -s --no-seektable base.wav -o noseek.flac"
  "flac24.flac|flac -s base24.wav -o flac24.flac"
  "pipe.flac|sox -V1 base.wav -t raw - | flac -s --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 --sample-rate=44100 - -o - >pipe.flac"
  "ogg.oga|flac -s --ogg base.wav -o ogg.oga"
  "six.flac|flac -s six.wav -o six.flac"
  "vorbis.ogg|oggenc -Q base.wav -o vorbis.ogg"
  "opus.opus|opusenc --quiet base.wav opus.opus"
  "cbr.mp3|lame --quiet -b 128 base.wav cbr.mp3"
  "vbr.mp3|lame --quiet -V 4 base.wav vbr.mp3"
  "low.mp3|lame --quiet -b 32 --resample 44.1 base.wav low.mp3"
  "wv.wv|wavpack -q base24.wav -o wv.wv"
  "tta.tta|$ff -i base.wav -c:a tta tta.tta"
  "alac.m4a|$ff -i base.wav -c:a alac alac.m4a"
  "aac.m4a|$ff -i base.wav -c:a aac -b:a 160k aac.m4a"
  "wma.wma|$ff -i base.wav -c:a wmav2 -b:a 128k wma.wma"
)
for entry in "${sources[@]}"; do
  IFS='|' read -r name how <<<"$entry"
  bash -c "$how" >/dev/null 2>&1 && [ -s "$name" ] || { echo "FAIL: making $name" >&2; exit 1; }
done
# A Vorbis file cut in its second half, for "salvage".
head -c $(($(stat -c %s vorbis.ogg) * 3 / 4)) vorbis.ogg >cut.ogg

start_wine_session
# Every case counted besides its result.
cases=0
pass() { cases=$((cases + 1)); echo "ok:   $*"; }
fail() { cases=$((cases + 1)); failures=$((failures + 1)); echo "FAIL: $*"; }

# cut OURS WHOLE:FIRST:END ...: whether OURS holds the frames FIRST to END
# (empty: to the end) of each WHOLE decode in turn, in WHOLE's format, and
# (with --promise) whether its header's data size is their count exactly.
cut() {
  python3 - "$@" <<'PY'
import struct, sys

def read(path):
    data = open(path, "rb").read()
    at, fmt = 12, None
    while at + 8 <= len(data):
        ident, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if ident == b"fmt ":
            fmt = data[at + 8:at + 8 + size]
        if ident == b"data":
            body = data[at + 8:] if size == 0xFFFFFFFF else data[at + 8:at + 8 + size]
            return fmt, size, body
        at += 8 + size + (size & 1)
    sys.exit(f"bad {path}: no samples")

args = sys.argv[1:]
promise = args[0] == "--promise"
if promise:
    args = args[1:]
ours_fmt, our_size, ours = read(args[0])
expected, fmt = b"", None
for piece in args[1:]:
    whole, first, end = piece.rsplit(":", 2)
    fmt, _, body = read(whole)
    block = struct.unpack("<H", fmt[12:14])[0]
    expected += body[int(first) * block:(int(end) * block if end else len(body))]
block = struct.unpack("<H", fmt[12:14])[0]
problems = []
if ours_fmt != fmt:
    problems.append("another format")
if ours != expected:
    differ = next((i for i in range(min(len(ours), len(expected))) if ours[i] != expected[i]), None)
    problems.append(f"{len(ours) // block} frames, expected {len(expected) // block}" +
                    ("" if differ is None else f", first different at frame {differ // block}"))
if promise and our_size != len(expected):
    problems.append(f"the header promises {our_size} bytes")
print(("bad " + "; ".join(problems)) if problems else f"ok {len(ours) // block} frames")
PY
}

# The ranges every source is cut in (frames at 44100 Hz, Opus's at 48000):
# from 0; across blocks; one frame; a FLAC block's first frame (flac's
# seek points stand on them) and a frame between two seek points; to the end.
ranges=("0:44100" "123457:400001" "300000:300001" "131072:200000" "455001:455002" "700000:")

requests=()
# field_of FIELD: the field as the request has it, a piece's file named as the source is.
field_of() {
  local field=$1
  [[ $field == piece=*:*:?* && $field != *Z:* ]] && field="${field%:*}:$(win "$work/files/${field##*:}")"
  printf '%s' "$field"
}
# request_of SOURCE OUTPUT FIELD...: one job's line.
request_of() {
  local line
  line="$(win "$work/files/$1")"$'\t'"$(win "$work/files/$2")"
  shift 2
  for field in "$@"; do line+=$'\t'$(field_of "$field"); done
  printf '%s' "$line"
}
# The whole decodes first, then each range of each source.
checks=()  # OUTPUT|expected code|WHOLE:FIRST:END ...
for entry in "${sources[@]}"; do
  name=${entry%%|*}
  requests+=("$(request_of "$name" "$name.whole.wav")")
done
requests+=("$(request_of six.flac six.flac.stereo.wav stereo)")
requests+=("$(request_of wav24.wav wav24.wav.16.wav 16)")
requests+=("$(request_of cut.ogg cut.ogg.salvage.wav salvage)")
for entry in "${sources[@]}"; do
  name=${entry%%|*}
  for range in "${ranges[@]}"; do
    out="$name.${range/:/-}.wav"
    requests+=("$(request_of "$name" "$out" "range=$range")")
    checks+=("$out|0|$name.whole.wav:$range")
  done
done
# Ranges through the mixdown, the 16 bits and the salvage of a cut stream.
requests+=("$(request_of six.flac six.stereo.range.wav stereo range=123457:400001)")
checks+=("six.stereo.range.wav|0|six.flac.stereo.wav:123457:400001")
requests+=("$(request_of wav24.wav wav24.16.range.wav range=123457:400001 16)")
checks+=("wav24.16.range.wav|0|wav24.wav.16.wav:123457:400001")
requests+=("$(request_of cut.ogg cut.salvage.range.wav salvage range=300000:)")
checks+=("cut.salvage.range.wav|8|cut.ogg.salvage.wav:300000:")
# Pieces: a track across two files, and a range that ends at the stream's end exactly.
requests+=("$(request_of seek.flac pieces.wav range=800000: piece=0:50000:noseek.flac)")
checks+=("pieces.wav|0|seek.flac.whole.wav:800000: noseek.flac.whole.wav:0:50000")
requests+=("$(request_of cbr.mp3 three.wav range=881000: piece=5:10:alac.m4a piece=0::tta.tta)")
checks+=("three.wav|0|cbr.mp3.whole.wav:881000: alac.m4a.whole.wav:5:10 tta.tta.whole.wav:0:")
requests+=("$(request_of seek.flac end.wav range=800000:882000)")
checks+=("end.wav|0|seek.flac.whole.wav:800000:882000")
# Refusals: past the end, empty or no ranges, a piece of another rate.
for name in wav16.wav seek.flac noseek.flac pipe.flac vorbis.ogg opus.opus cbr.mp3 wv.wv aac.m4a; do
  requests+=("$(request_of "$name" "$name.past.wav" range=881000:2000000)")
  checks+=("$name.past.wav|4|")
  requests+=("$(request_of "$name" "$name.after.wav" range=3000000:)")
  checks+=("$name.after.wav|4|")
done
for field in range=100:100 range=200:100 range=:100 range=x:1 range=5 piece=0:10 piece=0:10: piece=10:5:base.wav; do
  requests+=("$(request_of seek.flac refused.wav "$field")")
  checks+=("refused.wav|1|$field")
done
requests+=("$(request_of seek.flac mixed.wav range=0:1000 "piece=0:1000:$(win "$work/files/other-rate.wav")")")
checks+=("mixed.wav|2|other-rate.wav")
# The check of an MP3 of a ranged decode, with "-": the range's length.
requests+=("$(request_of seek.flac checked.wav range=123457:400001)")
checks+=("checked.wav|0|seek.flac.whole.wav:123457:400001")

printf '%s\n' "${requests[@]}" >requests.txt
timeout 300 wine "$decoder" --serve <requests.txt >answers.txt 2>serve.err {WINE_SESSION_LOCK_FD}>&-
mapfile -t answers <answers.txt
if [ "${#answers[@]}" -eq "${#requests[@]}" ]; then
  pass "one answer for each of the ${#requests[@]} requests"
else
  fail "${#answers[@]} answers for ${#requests[@]} requests ($(cat serve.err))"
fi
wholes=$((${#sources[@]} + 3))
for ((index = 0; index < wholes; index++)); do
  [[ ${answers[$index]:-} == 0$'\t' || ${answers[$index]:-} == 8$'\t'* ]] ||
    fail "the whole decode of request $index answered \"${answers[$index]:-}\""
done
for index in "${!checks[@]}"; do
  IFS='|' read -r out expected pieces <<<"${checks[$index]}"
  answer=${answers[$((index + wholes))]:-}
  code=${answer%%$'\t'*}
  message=${answer#*$'\t'}
  if [ "$code" != "$expected" ]; then
    fail "$out ($pieces): answered \"$answer\", expected code $expected"
  elif [ "$expected" = 4 ] && [[ $message != *"ends early"* ]]; then
    fail "$out: a range past the end, but \"$message\""
  elif [ "$expected" = 1 ] && [[ $message != "sourcedec: \"$(field_of "$pieces")\" is no range"* ]]; then
    fail "$out: refused with \"$message\", which does not name $pieces"
  elif [ "$expected" = 2 ] && [[ $message != *"$pieces: "*"48000 Hz"* ]]; then
    fail "a piece of another rate, but \"$message\" does not name it"
  elif [ "$expected" = 1 ] || [ "$expected" = 2 ] || [ "$expected" = 4 ]; then
    if [ -e "$out" ]; then fail "$out: code $code, but its output is left"; else pass "$out ${pieces:+($pieces) }refused: $code, \"$message\""; fi
  elif [ "$expected" = 8 ] && [ "$message" != "$(python3 -c 'import os, sys
frames = (os.path.getsize(sys.argv[1]) - 44) // 4  # a cut stream breaks at its end: the WAV'"'"'s
print(f"{frames // 44100 // 60}:{frames // 44100 % 60:02d}")' "$out")" ]; then
    fail "$out: salvaged, but \"$message\" is not where its WAV ends"
  else
    # shellcheck disable=SC2086
    verdict=$(cut "$out" $pieces)
    if [[ $verdict == ok* ]]; then pass "$out: $pieces, $verdict"; else fail "$out: $pieces, $verdict"; fi
  fi
done

# The MP3 of the ranged decode passes the check that takes the decode's length.
lame --quiet -b 128 checked.wav checked.mp3
printf '%s\n' "$(request_of seek.flac checked.wav range=123457:400001)" \
  "?check"$'\t'"$(win "$work/files/checked.mp3")"$'\t'"$(win "$work/files/seek.flac")"$'\t-\t-\t0' >check.txt
timeout 120 wine "$decoder" --serve <check.txt >check-answers.txt 2>/dev/null {WINE_SESSION_LOCK_FD}>&-
mapfile -t answers <check-answers.txt
if [[ ${answers[1]:-} == 0$'\t'* ]]; then
  pass "the check after a ranged decode takes the range's length"
else
  fail "the check after a ranged decode answered \"${answers[1]:-}\" (${answers[0]:-})"
fi

# The one-shot switches, to standard output: the header promises the range.
# switches|the whole decodes' cuts
one_shots=(
  "--range 123457:400001 seek.flac|seek.flac.whole.wav:123457:400001"
  "--range 123457:400001 cbr.mp3|cbr.mp3.whole.wav:123457:400001"
  "--range 700000: vorbis.ogg|vorbis.ogg.whole.wav:700000:"
  "--range 5000:6000 --piece 0:2000:tta.tta --piece 7:9:aiff.aiff wav16.wav|wav16.wav.whole.wav:5000:6000 tta.tta.whole.wav:0:2000 aiff.aiff.whole.wav:7:9"
)
for entry in "${one_shots[@]}"; do
  IFS='|' read -r switches pieces <<<"$entry"
  read -ra words <<<"$switches"
  args=()
  for word in "${words[@]}"; do
    if [[ $word == *:*:* ]]; then args+=("${word%:*}:$(win "$work/files/${word##*:}")")
    elif [ -f "$word" ]; then args+=("$(win "$work/files/$word")")
    else args+=("$word"); fi
  done
  wine "$decoder" "${args[@]}" >one-shot.wav 2>one-shot.err </dev/null {WINE_SESSION_LOCK_FD}>&-
  code=$?
  # shellcheck disable=SC2086
  verdict=$(cut --promise one-shot.wav $pieces)
  if [ "$code" -eq 0 ] && [[ $verdict == ok* ]]; then pass "sourcedec $switches: $verdict, promised"
  else fail "sourcedec $switches: code $code ($(cat one-shot.err)), $verdict"; fi
done
wine "$decoder" --range 10:5 seek.flac >/dev/null 2>&1 </dev/null {WINE_SESSION_LOCK_FD}>&-
code=$?
if [ "$code" -eq 1 ]; then pass "--range 10:5: code 1"; else fail "--range 10:5: code $code"; fi

echo "$cases cases, $failures failed"
[ "$failures" -eq 0 ]
