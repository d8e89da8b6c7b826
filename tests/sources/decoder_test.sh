#!/usr/bin/env bash
# sourcedec.exe against Debian's own decoders: a table of small sources made
# here by Debian's tools (SoX makes the WAV files; flac, oggenc, opusenc and
# lame encode them), each decoded by sourcedec.exe under Wine into a file and
# into a pipe, and by the reference decoder:
#   FLAC    flac -d                                   the same samples
#   MP3     mpg123 -w                                 the same samples (MPEG-1);
#           MPEG-2 streams (rates up to 24 kHz) within 1 step, in about one
#           sample in 4000 (Debian's mpg123 itself gives other such steps
#           when its processor does not flush denormal floats to zero)
#   Vorbis  oggdec                                    within 1 step
#   Opus    opusdec --rate 48000 --no-dither          within 1 step
#   Ogg FLAC flac -d                                  the same samples
#   MP3 whose info frame's count cannot be its own (LAME's tag with its
#           frame count patched: too large, zero)     mpg123 -w, the same samples
# Sources of more than two channels (FLAC, with and without its channel mask
# tag, Ogg FLAC, Vorbis, Opus) decoded with --stereo against ffmpeg -ac 2 on
# the source, within 1 step.
# (opusdec resamples to the source's rate and adds dither unless told not to;
# sourcedec gives Opus's own 48000 Hz and rounds without dither.) Each WAV
# holds only its format and data chunks, with the reference's rate, channels,
# bits and number of samples, and its header's sizes equal what it holds (on
# a pipe, 0xFFFFFFFF when the stream does not tell its length). The pipe
# gets the file's bytes. Broken sources give the documented exit code and one
# line naming the file; a closed pipe gives 5; names in any script decode.
#
#   tests/sources/decoder_test.sh WORK_DIR BIN_DIR
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../script_start.sh" "$@"
decoder="$bin_dir/sourcedec.exe"
[ -f "$decoder" ] || { echo "FAIL: no $decoder" >&2; exit 1; }
[ -f "$bin_dir/libmpg123-0.dll" ] || { echo "FAIL: no libmpg123-0.dll beside $decoder" >&2; exit 1; }
needs_tools sox flac oggenc opusenc lame mpg123 oggdec opusdec ffmpeg python3

# wav COMMAND ARGS...: the WAV checks and the fixtures' byte surgery.
#   compare OURS REFERENCE TOLERANCE OPEN_SIZES  the same format and samples
#       (each within TOLERANCE steps); OURS has only "fmt " and "data", and its
#       sizes are exact (or, with OPEN_SIZES=1, 0xFFFFFFFF); prints the count
#       and the largest difference.
#   ogg-headers SOURCE DEST   the pages of SOURCE before the first with audio
#   flip SOURCE DEST          SOURCE with the byte in its middle inverted
#   frame-count SOURCE DEST N SOURCE with its Xing or Info frame's count of frames set to N
#   quad DEST                 a WAV of 4 channels, front left, right and centre
#                             and back centre (mask 0x107: no layout flac knows)
wav() {
  python3 - "$@" <<'PY'
import array, struct, sys

def read_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: no RIFF WAVE header")
    riff_size = struct.unpack("<I", data[4:8])[0]
    chunks, fmt, position = [], None, 12
    while position + 8 <= len(data):
        name, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        chunks.append(name.decode("latin-1"))
        body = position + 8
        if name == b"data":
            end = len(data) if size == 0xFFFFFFFF else body + size
            return dict(riff_size=riff_size, file_size=len(data), chunks=chunks, fmt=fmt, data_size=size,
                        pcm=data[body:end], pcm_end=end)
        if name == b"fmt ":
            tag, channels, rate, _, block, bits = struct.unpack("<HHIIHH", data[body:body + 16])
            valid, mask = bits, None
            if tag == 0xFFFE:
                valid, mask = struct.unpack("<HI", data[body + 18:body + 24])
            fmt = dict(tag=tag, channels=channels, rate=rate, block=block, bits=bits, valid=valid, mask=mask)
        position = body + size + (size & 1)
    sys.exit(f"{path}: no data chunk")

def samples(wav):
    pcm, bits = wav["pcm"], wav["fmt"]["bits"]
    if bits == 8:
        return [byte - 128 for byte in pcm]
    if bits == 16:
        return array.array("h", pcm[:len(pcm) // 2 * 2])
    if bits == 24:
        count = len(pcm) // 3
        wide = bytearray(count * 4)
        for byte in range(3):
            wide[byte + 1::4] = pcm[byte:count * 3:3]
        return [value >> 8 for value in array.array("i", wide)]
    return array.array("i", pcm[:len(pcm) // 4 * 4])

def compare(ours_path, reference_path, tolerance, open_sizes):
    ours, reference = read_wav(ours_path), read_wav(reference_path)
    problems = []
    fmt, want = ours["fmt"], reference["fmt"]
    for key in ("channels", "rate", "bits", "valid"):
        if fmt[key] != want[key]:
            problems.append(f"{key} {fmt[key]}, expected {want[key]}")
    expected_tag = 1 if fmt["channels"] <= 2 and fmt["valid"] == fmt["bits"] else 0xFFFE
    if fmt["tag"] != expected_tag:
        problems.append(f"format tag {fmt['tag']:#x}, expected {expected_tag:#x}")
    if fmt["channels"] > 2 and fmt["mask"] != want["mask"]:
        problems.append(f"channel mask {fmt['mask']}, expected {want['mask']}")
    if ours["chunks"] != ["fmt ", "data"]:
        problems.append(f"chunks {ours['chunks']}")
    data_bytes = len(ours["pcm"])
    if open_sizes:
        if (ours["riff_size"], ours["data_size"]) != (0xFFFFFFFF, 0xFFFFFFFF):
            problems.append(f"sizes {ours['riff_size']:#x}/{ours['data_size']:#x} on a pipe without a length")
    else:
        pad = data_bytes & 1
        if ours["data_size"] != data_bytes or ours["riff_size"] != ours["file_size"] - 8 \
                or ours["pcm_end"] + pad != ours["file_size"]:
            problems.append(f"header sizes RIFF {ours['riff_size']}, data {ours['data_size']} "
                            f"for {data_bytes} bytes of data in a file of {ours['file_size']}")
    mine, theirs = samples(ours), samples(reference)
    frames, want_frames = len(mine) // fmt["channels"], len(theirs) // max(want["channels"], 1)
    if frames != want_frames:
        problems.append(f"{frames} samples, expected {want_frames}")
    largest = max((abs(a - b) for a, b in zip(mine, theirs)), default=0)
    if largest > tolerance:
        problems.append(f"largest difference {largest} steps, allowed {tolerance}")
    summary = f"{frames} samples of {fmt['channels']}x{fmt['bits']} bits at {fmt['rate']} Hz, largest difference {largest}"
    if problems:
        sys.exit(summary + ": " + "; ".join(problems))
    print(summary)

def ogg_headers(source, dest):
    data, position = open(source, "rb").read(), 0
    while data[position:position + 4] == b"OggS":
        granule = struct.unpack("<q", data[position + 6:position + 14])[0]
        if granule > 0:
            break
        segments = data[position + 26]
        position += 27 + segments + sum(data[position + 27:position + 27 + segments])
    open(dest, "wb").write(data[:position])

def flip(source, dest):
    data = bytearray(open(source, "rb").read())
    data[len(data) // 2] ^= 0xFF
    open(dest, "wb").write(data)

def frame_count(source, dest, count):
    data = bytearray(open(source, "rb").read())
    at = max(data.find(b"Xing", 0, 200), data.find(b"Info", 0, 200))
    if at < 0:
        sys.exit(f"{source}: no Xing or Info frame")
    data[at + 8:at + 12] = struct.pack(">I", count)
    open(dest, "wb").write(data)

def quad(dest):
    import math
    rate, channels = 44100, 4
    pcm = array.array("h", (int(12000 * math.sin(2 * math.pi * (300 + 170 * c) * i / rate))
                            for i in range(rate) for c in range(channels)))
    fmt = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * channels * 2, channels * 2, 16, 22, 16, 0x107)
    fmt += bytes.fromhex("0100000000001000800000aa00389b71")
    body = b"WAVEfmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(pcm) * 2) + pcm.tobytes()
    open(dest, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)

command, arguments = sys.argv[1], sys.argv[2:]
if command == "frame-count":
    frame_count(arguments[0], arguments[1], int(arguments[2]))
elif command == "quad":
    quad(arguments[0])
elif command == "compare":
    compare(arguments[0], arguments[1], int(arguments[2]), arguments[3] == "1")
elif command == "ogg-headers":
    ogg_headers(*arguments)
elif command == "flip":
    flip(*arguments)
PY
}

rm -rf "$work/files"
mkdir -p "$work/files"
cd "$work/files"
make_wav() {  # make_wav NAME SOX_OUTPUT_OPTIONS SYNTH_EFFECT
  # shellcheck disable=SC2086
  sox -V1 -D -n $2 "$1" $3 || { echo "FAIL: sox $1" >&2; exit 1; }
}
make_wav cd.wav "-r 44100 -c 2 -b 16" "synth 3.5 sine 440 pinknoise vol 0.5"
make_wav mono.wav "-r 22050 -c 1 -b 16" "synth 1.3 sine 660 whitenoise vol 0.4"
make_wav mono44.wav "-r 44100 -c 1 -b 16" "synth 1.3 sine 660 whitenoise vol 0.4"
make_wav hi.wav "-r 96000 -c 2 -b 24" "synth 1.5 sine 440 pinknoise vol 0.5"
make_wav top.wav "-r 192000 -c 1 -b 24" "synth 0.7 sine 1000 whitenoise vol 0.5"
make_wav eight.wav "-r 44100 -c 1 -b 8 -e unsigned-integer" "synth 1 sine 500 vol 0.5"
make_wav six.wav "-r 48000 -c 6 -b 16" "synth 1 sine 440 sine 550 sine 660 sine 80 sine 880 sine 990 vol 0.5"
make_wav loud48.wav "-r 48000 -c 2 -b 16" "synth 2 square 440 square 445 vol 0.98"
make_wav short.wav "-r 44100 -c 2 -b 16" "synth 0.01 sine 440 vol 0.5"

# (flac passes over the "fact" chunk that SoX writes into WAV files over 16
# bits or 2 channels, with a warning.)
flac -s -f cd.wav -o cd.flac
flac -s -f mono.wav -o mono.flac
flac -s -f hi.wav -o hi.flac 2>/dev/null
flac -s -f top.wav -o top.flac 2>/dev/null
flac -s -f eight.wav -o eight.flac
flac -s -f six.wav -o six.flac 2>/dev/null
# Written to a pipe, flac cannot go back to put the length into STREAMINFO.
sox -V1 cd.wav -t raw - | flac -s --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 \
  --sample-rate=44100 -c - 2>/dev/null | cat >piped.flac
oggenc -Q cd.wav -o cd.ogg
oggenc -Q mono.wav -o mono.ogg
opusenc --quiet loud48.wav loud48.opus
opusenc --quiet cd.wav cd.opus
lame --quiet -b 128 cd.wav cbr.mp3
lame --quiet -V 2 cd.wav vbr.mp3
lame --quiet -b 64 mono44.wav mono.mp3
lame --quiet -b 48 mono.wav mpeg2.mp3
lame --quiet -t -b 160 cd.wav untagged.mp3
lame --quiet --add-id3v2 --pad-id3v2-size 100000 --tt "A title" cd.wav id3.mp3
lame --quiet -b 128 short.wav few.mp3
flac -s -f --ogg cd.wav -o cd.oga
flac -s -f --ogg hi.wav -o hi.oga 2>/dev/null
# LAME's Info frame with a count of frames that its own count of bytes cannot
# hold, and with none at all.
wav frame-count vbr.mp3 bigcount.mp3 5000
wav frame-count cbr.mp3 zerocount.mp3 0
# More than two channels: 5.1 in each format, and FLAC with a layout of its
# own in its WAVEFORMATEXTENSIBLE_CHANNEL_MASK tag.
make_wav six24.wav "-r 48000 -c 6 -b 24" "synth 1 sine 440 sine 550 sine 660 sine 80 sine 880 sine 990 vol 0.9"
flac -s -f six24.wav -o six24.flac 2>/dev/null
sox -V1 -v 1.8 six.wav loud6.wav
flac -s -f loud6.wav -o loud6.flac 2>/dev/null
flac -s -f --ogg six.wav -o six.oga 2>/dev/null
oggenc -Q six.wav -o six.ogg
opusenc --quiet six.wav six.opus
wav quad quad.wav
flac -s -f --channel-map=none quad.wav -o quad.flac

reference() {  # reference SOURCE WAV: the reference decoder's WAV
  case $1 in
    *.flac | *.oga) flac -s -d -f "$1" -o "$2" 2>/dev/null ;;  # (a warning for the FLAC without MD5)
    *.ogg) oggdec -Q "$1" -o "$2" ;;
    *.opus) opusdec --quiet --rate 48000 --no-dither "$1" "$2" ;;
    *.mp3) mpg123 -q -w "$2" "$1" ;;
  esac
}

. "$tests_dir/wine_session.sh"
trap wine_session_stop EXIT
wine_session_start "${WINEPREFIX:-$work/wineprefix}" || exit 1
win() { local path="Z:$1"; printf '%s' "${path//\//\\}"; }

failures=0
cases=0
pass() { cases=$((cases + 1)); echo "ok:   $*"; }
fail() { cases=$((cases + 1)); failures=$((failures + 1)); echo "FAIL: $*"; }

# decode SOURCE [OUTPUT]: sourcedec under Wine, its standard error in
# $name.err; without OUTPUT into a pipe that ends in $name.piped.wav. With
# STEREO=1 in front, sourcedec --stereo.
decode() {
  local options=()
  [ "${STEREO:-0}" = 1 ] && options=(--stereo)
  if [ $# -eq 2 ]; then
    wine "$decoder" "${options[@]}" "$(win "$work/files/$1")" "$(win "$work/files/$2")" \
      </dev/null 2>"$1.err" {WINE_SESSION_LOCK_FD}>&-
  else
    wine "$decoder" "${options[@]}" "$(win "$work/files/$1")" </dev/null 2>"$1.err" {WINE_SESSION_LOCK_FD}>&- |
      cat >"$1.piped.wav"
    return "${PIPESTATUS[0]}"
  fi
}

# source | tolerance in steps | 1 when the stream does not tell its length
sources=(
  "cd.flac|0|0"  "mono.flac|0|0"  "hi.flac|0|0"  "top.flac|0|0"  "eight.flac|0|0"  "six.flac|0|0"
  "piped.flac|0|1"
  "cd.ogg|1|0"  "mono.ogg|1|0"
  "loud48.opus|1|0"  "cd.opus|1|0"
  "cbr.mp3|0|0"  "vbr.mp3|0|0"  "mono.mp3|0|0"  "mpeg2.mp3|1|0"  "untagged.mp3|0|0"  "id3.mp3|0|0"  "few.mp3|0|0"
  "cd.oga|0|0"  "hi.oga|0|0"  "six.oga|0|0"
  "bigcount.mp3|0|1"  "zerocount.mp3|0|1"
)
for entry in "${sources[@]}"; do
  IFS='|' read -r source tolerance open_sizes <<<"$entry"
  reference "$source" "$source.reference.wav" || { fail "$source: the reference decoder failed"; continue; }
  decode "$source" "$source.wav"
  code=$?
  if [ "$code" -ne 0 ]; then
    fail "$source: exit code $code into a file: $(cat "$source.err")"
    continue
  fi
  if result=$(wav compare "$source.wav" "$source.reference.wav" "$tolerance" 0 2>&1); then
    pass "$source: $result"
  else
    fail "$source (file): $result"
  fi
  decode "$source"
  code=$?
  if [ "$code" -ne 0 ]; then
    fail "$source: exit code $code into a pipe: $(cat "$source.err")"
  elif [ "$open_sizes" = 0 ] && ! cmp -s "$source.wav" "$source.piped.wav"; then
    fail "$source: the pipe got other bytes than the file"
  elif ! result=$(wav compare "$source.piped.wav" "$source.reference.wav" "$tolerance" "$open_sizes" 2>&1); then
    fail "$source (pipe): $result"
  else
    pass "$source into a pipe"
  fi
done

# More than two channels with --stereo: ffmpeg -ac 2 on the source is the
# reference (the ITU-R BS.775 matrix, LFE left out, normalised so that nothing
# clips). ffmpeg writes 16 bits: the 24-bit source is compared at its own bits
# against ffmpeg's 32-bit output, within one 16-bit step (256 of its steps).
# source | ffmpeg's output format | tolerance
mixed=(
  "six.flac|pcm_s16le|1"  "loud6.flac|pcm_s16le|1"  "quad.flac|pcm_s16le|1"  "six.oga|pcm_s16le|1"
  "six.ogg|pcm_s16le|1"  "six.opus|pcm_s16le|1"  "six24.flac|pcm_s24le|256"
)
for entry in "${mixed[@]}"; do
  IFS='|' read -r source codec tolerance <<<"$entry"
  ffmpeg -v error -y -i "$source" -ac 2 -c:a "$codec" "$source.stereo.reference.wav" ||
    { fail "$source: ffmpeg failed"; continue; }
  STEREO=1 decode "$source" "$source.stereo.wav"
  code=$?
  if [ "$code" -ne 0 ]; then
    fail "$source --stereo: exit code $code: $(cat "$source.err")"
  elif result=$(wav compare "$source.stereo.wav" "$source.stereo.reference.wav" "$tolerance" 0 2>&1); then
    pass "$source mixed down: $result"
  else
    fail "$source mixed down: $result"
  fi
  STEREO=1 decode "$source"
  code=$?
  if [ "$code" -ne 0 ] || ! cmp -s "$source.stereo.wav" "$source.piped.wav"; then
    fail "$source --stereo into a pipe: exit code $code, or other bytes than the file: $(cat "$source.err")"
  else
    pass "$source mixed down into a pipe"
  fi
done
# Two channels or one stay as they are with --stereo.
STEREO=1 decode cd.flac cd.flac.stereo.wav
if [ $? -eq 0 ] && cmp -s cd.flac.stereo.wav cd.flac.wav; then
  pass "a stereo source with --stereo: the same WAV"
else
  fail "a stereo source with --stereo: other bytes ($(cat cd.flac.err))"
fi

# Names in any script: source and output.
cp cd.flac "Пример 日本語.flac"
decode "Пример 日本語.flac" "Вывод 出力.wav"
code=$?
if [ "$code" -eq 0 ] && cmp -s "Вывод 出力.wav" cd.flac.wav; then
  pass "a source and an output named in Cyrillic and Japanese"
else
  fail "names in Cyrillic and Japanese: exit code $code: $(cat "Пример 日本語.flac.err")"
fi

# Broken sources: the exit code and one line on standard error naming the file.
: >empty.flac
echo "This is a text file, not FLAC at all." >text.flac
head -c $(($(stat -c %s cd.flac) * 2 / 3)) cd.flac >cut.flac
wav flip cd.flac flipped.flac
wav ogg-headers cd.ogg headers.ogg
head -c $(($(stat -c %s cbr.mp3) * 2 / 3)) cbr.mp3 >cut.mp3
head -c $(($(stat -c %s cd.opus) * 2 / 3)) cd.opus >cut.opus
head -c $(($(stat -c %s cd.oga) * 2 / 3)) cd.oga >cut.oga
wav flip cd.oga flipped.oga
# source | exit code
broken=(
  "empty.flac|2"  "text.flac|2"  "cut.flac|4"  "flipped.flac|3"  "headers.ogg|4"  "cut.mp3|4"  "cut.opus|4"
  "cut.oga|4"  "flipped.oga|3"
)
for entry in "${broken[@]}"; do
  IFS='|' read -r source expected <<<"$entry"
  decode "$source" "$source.wav"
  code=$?
  message=$(cat "$source.err")
  if [ "$code" -ne "$expected" ]; then
    fail "$source: exit code $code, expected $expected ($message)"
  elif [ "$(wc -l <"$source.err")" -ne 1 ] || [[ $message != "sourcedec: Z:\\"*"\\$source: "* ]]; then
    fail "$source: not one line naming the file: \"$message\""
  elif [ -e "$source.wav" ]; then
    fail "$source: the output of a failed decode was left behind"
  else
    pass "$source: exit code $code, \"$message\""
  fi
done

# A reader that goes away after the header: exit code 5, no hang (the time-out
# only turns a hang into a failure).
timeout 120 wine "$decoder" "$(win "$work/files/hi.flac")" </dev/null 2>closed.err {WINE_SESSION_LOCK_FD}>&- | head -c 100 >/dev/null
code=${PIPESTATUS[0]}
if [ "$code" -eq 5 ] && grep -q "cannot write standard output: the pipe is closed" closed.err; then
  pass "a closed pipe: exit code 5, \"$(cat closed.err)\""
else
  fail "a closed pipe: exit code $code, expected 5 ($(cat closed.err))"
fi

# Bad arguments: none at all, and an output that is the source itself.
wine "$decoder" </dev/null 2>usage.err {WINE_SESSION_LOCK_FD}>&-
code=$?
if [ "$code" -eq 1 ] && grep -q "usage: sourcedec SOURCE \[OUTPUT\]" usage.err; then
  pass "no arguments: exit code 1 with the usage"
else
  fail "no arguments: exit code $code, expected 1 ($(cat usage.err))"
fi
cp cd.flac self.flac
decode self.flac self.flac
code=$?
if [ "$code" -eq 1 ] && cmp -s self.flac cd.flac; then
  pass "an output that is the source: exit code 1, the source kept"
else
  fail "an output that is the source: exit code $code, expected 1 ($(cat self.flac.err))"
fi

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
