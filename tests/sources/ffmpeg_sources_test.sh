#!/usr/bin/env bash
# The sources sourcedec.exe reads through FFmpeg's libraries, end to end: a
# table of M4A (AAC, ALAC), WMA 1 and 2, WavPack (lossless, hybrid, float,
# six channels), TTA and Musepack files made here by Debian's ffmpeg, wavpack
# and mpcenc (and an AAC file whose header signals SBR, as HE-AAC's does:
# tests/sources/mp4_sbr.py), and broken ones of each container.
#   same:  (lossless) sourcedec's WAV holds the samples of Debian's ffmpeg's
#          decode at the same bits, byte for byte;
#   step:  (lossy) as many samples as ffmpeg's decode, within one step of
#          the 16-bit scale;
#   mix:   (six channels) with --stereo, within a step of `ffmpeg -ac 2`.
# A broken file (cut, flipped bytes, zeroed boxes, an mdat of size zero)
# ends sourcedec with 2, 3 or 4 and one line saying why, well within a
# minute; with --salvage a lossy one plays as far as it can. Then every file in one batch of quilletc.exe --verify: each good
# one completes into an MP3 that decodes (mpg123) to exactly the decoded
# length, each broken one fails its own job with its reason or is not
# included, and no MP3 of it is left; and in one batch of fendrelc.exe with
# the test encoder in BladeEnc's place, which is given sourcedec's 16-bit WAV
# of each file at a rate it takes (checked against ffmpeg's 16-bit decode).
#
#   tests/sources/ffmpeg_sources_test.sh WORK_DIR BIN_DIR
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../script_start.sh" "$@"
needs_programs quilletc.exe fendrelc.exe lame.exe sourcedec.exe test_encoder.exe
needs_tools sox ffmpeg ffprobe wavpack mpcenc mpg123 python3

rm -rf "$work/files" "$work/out" "$work/fendrel" "$work/check"
mkdir -p "$work/files" "$work/out" "$work/fendrel" "$work/check"
cd "$work/files"
tone="synth 2 sine 440 pinknoise vol 0.5"
sox -V1 -D -n -r 44100 -c 2 -b 16 base.wav $tone
sox -V1 -D -n -r 48000 -c 2 -b 24 base24.wav $tone
sox -V1 -D -n -r 44100 -c 2 -b 32 -e floating-point float.wav $tone
sox -V1 -D -n -r 48000 -c 6 -b 16 six.wav synth 2 sine 440 sine 550 sine 660 sine 770 sine 880 pinknoise vol 0.7
ff="ffmpeg -v error -y"

# name|how it is made|how its decode compares
rows=(
  "alac16.m4a|$ff -i base.wav -c:a alac alac16.m4a|same"
  "alac24.m4a|$ff -i base24.wav -c:a alac alac24.m4a|same"
  "alac-mono8k.m4a|$ff -i base.wav -ar 8000 -ac 1 -c:a alac alac-mono8k.m4a|same"
  "wv16.wv|$ff -i base.wav -c:a wavpack wv16.wv|same"
  "wv24.wv|wavpack -q base24.wav -o wv24.wv|same"
  "wvhybrid.wv|wavpack -q -b256 base24.wav -o wvhybrid.wv|same"
  "wvfloat.wv|wavpack -q float.wav -o wvfloat.wv|same"
  "wvsix.wv|wavpack -q six.wav -o wvsix.wv|mix"
  "tta16.tta|$ff -i base.wav -c:a tta tta16.tta|same"
  "tta24.tta|$ff -i base24.wav -c:a tta tta24.tta|same"
  "aac.m4a|$ff -i base.wav -c:a aac -b:a 160k aac.m4a|step"
  "aac-fast.m4a|$ff -i base24.wav -c:a aac -b:a 128k -movflags faststart aac-fast.m4a|step"
  "aac-mono22k.m4a|$ff -i base.wav -ar 22050 -ac 1 -c:a aac -b:a 64k aac-mono22k.m4a|step"
  "aacsix.m4a|$ff -i six.wav -c:a aac aacsix.m4a|mix"
  "he-aac.m4a|$ff -i base.wav -ar 22050 -c:a aac -b:a 48k lc22.m4a && python3 $tests_dir/sources/mp4_sbr.py lc22.m4a he-aac.m4a|step"
  "wma1.wma|$ff -i base.wav -c:a wmav1 wma1.wma|step"
  "wma2.wma|$ff -i base.wav -c:a wmav2 -b:a 128k wma2.wma|step"
  "wma2-mono.wma|$ff -i base.wav -ac 1 -ar 32000 -c:a wmav2 wma2-mono.wma|step"
  "mpc.mpc|mpcenc --silent base.wav mpc.mpc|step"
)
for entry in "${rows[@]}"; do
  IFS='|' read -r name how _ <<<"$entry"
  bash -c "$how" >/dev/null 2>&1 && [ -s "$name" ] || { echo "FAIL: making $name" >&2; exit 1; }
done

# Broken files: what each container looks like cut short or damaged.
python3 - <<'PY' || { echo "FAIL: making the broken files" >&2; exit 1; }
def data(name):
    return bytearray(open(name, "rb").read())
def save(name, body):
    open(name, "wb").write(bytes(body))
def flipped(body):
    for at in range(len(body) // 2, len(body) // 2 + 2000, 7):
        body[at] ^= 0xFF
    return body
fast, late = data("aac-fast.m4a"), data("aac.m4a")  # the moov before the mdat, and after it
save("cut-fast.m4a", fast[:len(fast) // 2])
save("cut-late.m4a", late[:len(late) // 2])      # its moov is lost
save("flipped-aac.m4a", flipped(data("aac-fast.m4a")))
zeroed = data("aac-fast.m4a")
at = zeroed.find(b"stsd")
zeroed[at - 4:at + 60] = bytes(64)                # the sample description box zeroed
save("zeroed-stsd.m4a", zeroed)
mdat0 = data("aac.m4a")
at = mdat0.find(b"mdat")
mdat0[at - 4:at] = bytes(4)                      # an mdat of size zero swallows the moov after it
save("mdat-zero.m4a", mdat0)
for name in ["alac16.m4a", "wma2.wma", "wv16.wv", "tta16.tta", "mpc.mpc"]:
    body = data(name)
    save("cut-" + name, body[:len(body) // 2])
    save("flipped-" + name, flipped(data(name)))
PY
broken=(cut-fast.m4a cut-late.m4a flipped-aac.m4a zeroed-stsd.m4a mdat-zero.m4a
        cut-alac16.m4a flipped-alac16.m4a cut-wma2.wma flipped-wma2.wma cut-wv16.wv flipped-wv16.wv
        cut-tta16.tta flipped-tta16.tta cut-mpc.mpc)
# Musepack's audio carries no checksum: flipped bytes may decode as other
# sound. Such a file must only never crash or hang anything.
undetectable=(flipped-mpc.mpc)

start_wine_session
compare() { python3 "$tests_dir/sources/wav_samples.py" "$@"; }
# sourcedec ARGS...: the one-shot decoder, its error line in $work/check/error.txt.
sourcedec() {
  timeout 120 wine "$bin_dir/sourcedec.exe" "$@" </dev/null >/dev/null 2>"$work/check/error.txt" {WINE_SESSION_LOCK_FD}>&-
}
bits_of() { ffprobe -v error -show_entries stream=bits_per_sample -of csv=p=0 "$1"; }
frames() { ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 "$1"; }

# --- sourcedec against Debian's ffmpeg ---
for entry in "${rows[@]}"; do
  IFS='|' read -r name _ kind <<<"$entry"
  ours="$work/check/${name%.*}.wav"
  theirs="$work/check/${name%.*}-ffmpeg.wav"
  if [ "$kind" = mix ]; then
    sourcedec --stereo "$(win "$work/files/$name")" "$(win "$ours")" || { fail "$name: sourcedec --stereo failed"; continue; }
  else
    sourcedec "$(win "$work/files/$name")" "$(win "$ours")" || { fail "$name: sourcedec failed"; continue; }
  fi
  bits=$(bits_of "$ours")
  codec=pcm_s${bits}le
  [ "$bits" = 8 ] && codec=pcm_u8
  if [ "$kind" = mix ]; then
    # ffmpeg's own channels at these bits, mixed as `ffmpeg -ac 2` mixes integer samples (its
    # float path does not scale the weights down, so a loud source would clip).
    ffmpeg -v error -y -i "$name" -c:a "$codec" "$work/check/channels.wav"
    ffmpeg -v error -y -i "$work/check/channels.wav" -ac 2 -c:a "$codec" "$theirs"
    verdict=$(compare step "$ours" "$theirs")
  else
    ffmpeg -v error -y -i "$name" -c:a "$codec" "$theirs"
    verdict=$(compare "$kind" "$ours" "$theirs")
  fi
  case $verdict in
    ok*) pass "$name: $kind as ffmpeg decodes it (${verdict#ok })" ;;
    *) fail "$name: not $kind as ffmpeg decodes it (${verdict#bad })" ;;
  esac
done
# Lossless integers at their bits, WavPack's float samples as 32-bit integers, the lossy formats as 16 bits.
# HE-AAC is decoded at twice its core's rate.
rate=$(ffprobe -v error -show_entries stream=sample_rate -of csv=p=0 "$work/check/he-aac.wav")
[ "$rate" = 44100 ] && pass "he-aac.m4a: decoded at 44100 Hz" || fail "he-aac.m4a: decoded at $rate Hz, not 44100"
for expect in alac24.m4a:24 wv24.wv:24 tta24.tta:24 wvfloat.wv:32 wvhybrid.wv:24 aac.m4a:16 wma2.wma:16 mpc.mpc:16 \
              alac16.m4a:16; do
  name=${expect%%:*}
  bits=$(bits_of "$work/check/${name%.*}.wav")
  [ "$bits" = "${expect#*:}" ] && pass "$name: decoded to $bits bits" || fail "$name: decoded to $bits bits, not ${expect#*:}"
done

for name in "${broken[@]}"; do
  start=$(date +%s)
  sourcedec "$(win "$work/files/$name")" "$(win "$work/check/broken.wav")"
  code=$?
  seconds=$(($(date +%s) - start))
  line=$(tr -d '\r' <"$work/check/error.txt" | head -n 1)
  case $code in
    2|3|4) pass "$name: exit code $code in ${seconds} s: $line" ;;
    *) fail "$name: exit code $code, not 2, 3 or 4 ($line)" ;;
  esac
  [ -e "$work/check/broken.wav" ] && fail "$name: a WAV of a failed decode is left"
done

for name in "${undetectable[@]}"; do
  sourcedec "$(win "$work/files/$name")" "$(win "$work/check/broken.wav")"
  code=$?
  case $code in
    0|2|3|4) pass "$name: exit code $code" ;;
    *) fail "$name: exit code $code" ;;
  esac
done

# With --salvage ("Damaged sources"), a lossy stream cut short or damaged is decoded as far as it
# plays (exit code 8, where it broke); a lossless one still fails.
for entry in cut-fast.m4a:8 flipped-aac.m4a:8 cut-wma2.wma:8 cut-wv16.wv:4 flipped-tta16.tta:3; do
  name=${entry%%:*}
  rm -f "$work/check/salvaged.wav"
  sourcedec --salvage "$(win "$work/files/$name")" "$(win "$work/check/salvaged.wav")"
  code=$?
  [ "$code" = "${entry#*:}" ] && pass "$name with --salvage: exit code $code" ||
    fail "$name with --salvage: exit code $code, not ${entry#*:}"
  if [ "$code" = 8 ]; then
    got=$(frames "$work/check/salvaged.wav")
    [ "${got:-0}" -gt 0 ] && pass "$name with --salvage: $got frames kept" || fail "$name with --salvage: nothing kept"
  fi
done

# Without FFmpeg's DLLs beside it the decoder still decodes the other formats, and says what is missing.
mkdir -p "$work/alone"
cp "$bin_dir/sourcedec.exe" "$bin_dir/libmpg123-0.dll" "$work/alone/"
ffmpeg -v error -y -i "$work/files/base.wav" -c:a flac "$work/check/base.flac"
timeout 120 wine "$work/alone/sourcedec.exe" "$(win "$work/check/base.flac")" "$(win "$work/check/alone.wav")" \
  </dev/null >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
code=$?
[ "$code" = 0 ] && pass "without FFmpeg's DLLs: a FLAC decodes" || fail "without FFmpeg's DLLs: a FLAC ends with $code"
timeout 120 wine "$work/alone/sourcedec.exe" "$(win "$work/files/aac.m4a")" "$(win "$work/check/alone.wav")" \
  </dev/null >/dev/null 2>"$work/check/error.txt" {WINE_SESSION_LOCK_FD}>&-
code=$?
line=$(tr -d '\r' <"$work/check/error.txt" | head -n 1)
[ "$code" = 2 ] && grep -q "FFmpeg's libraries are missing" <<<"$line" && pass "without FFmpeg's DLLs: an M4A is refused: $line" ||
  fail "without FFmpeg's DLLs: an M4A ends with $code ($line)"

# --- quillet: every file in one batch, each MP3 checked ---
wine reg delete 'HKCU\Software\Kelvarin\Quillet' /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
sources=()
for entry in "${rows[@]}"; do sources+=("$(win "$work/files/${entry%%|*}")"); done
for name in "${broken[@]}" "${undetectable[@]}"; do sources+=("$(win "$work/files/$name")"); done
wine "$bin_dir/quilletc.exe" --verify -j 2 -b 128 -o "$(win "$work/out")" "${sources[@]}" \
  </dev/null >"$work/run.out" 2>"$work/run.err" {WINE_SESSION_LOCK_FD}>&-
code=$?
tr -d '\r' <"$work/run.out" >"$work/run.txt"
tr -d '\r' <"$work/run.err" >>"$work/run.txt"
[ "$code" -eq 1 ] && pass "quilletc: exit code 1: the broken jobs did not complete" || fail "quilletc: exit code $code, not 1"
grep -qi "halt" "$work/run.txt" && fail "quilletc: an encoder halted"
for entry in "${rows[@]}"; do
  IFS='|' read -r name _ kind <<<"$entry"
  mp3="$work/out/${name%.*}.mp3"
  grep -q "^Completed .*$name " "$work/run.txt" || { fail "$name: not completed"; continue; }
  [ -s "$mp3" ] || { fail "$name: no MP3"; continue; }
  mpg123 -q -w "$work/check/mp3.wav" "$mp3" 2>/dev/null
  expected=$(frames "$work/check/${name%.*}.wav")
  got=$(frames "$work/check/mp3.wav")
  [ "$got" = "$expected" ] && pass "$name: its MP3 decodes to the source's $expected frames" ||
    fail "$name: its MP3 decodes to $got frames, not $expected"
done
for name in "${broken[@]}"; do
  line=$(grep -F "$name" "$work/run.txt" | grep -e "^Not included" -e "Failed: " | head -n 1)
  if [ -n "$line" ]; then pass "$name: $line"; else fail "$name: neither refused nor failed with a reason"; fi
  [ -e "$work/out/${name%.*}.mp3" ] && fail "$name: an MP3 is left"
done
for name in "${undetectable[@]}"; do
  grep -F "$name" "$work/run.txt" | grep -q -e "^Not included" -e "Failed: " -e "^Completed " &&
    pass "$name: ended by rule" || fail "$name: no line for it"
done

# --- fendrel: the test encoder in BladeEnc's place, given sourcedec's 16-bit WAV ---
wine reg delete 'HKCU\Software\Kelvarin\Fendrel' /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
wine reg add 'HKCU\Software\Kelvarin\Fendrel' /v BladePath /d "$(win "$bin_dir/test_encoder.exe")" /f \
  >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
fendrel_rows=(alac16.m4a alac24.m4a wv24.wv wvfloat.wv tta16.tta aac.m4a wma2.wma mpc.mpc wvsix.wv)
sources=()
for name in "${fendrel_rows[@]}" aac-mono22k.m4a; do sources+=("$(win "$work/files/$name")"); done
TEST_ENCODER_LOG="$(win "$work/fendrel.log")" TEST_ENCODER_STEP_MS=0 \
  wine "$bin_dir/fendrelc.exe" -j 2 -o "$(win "$work/fendrel")" "${sources[@]}" \
  </dev/null >"$work/fendrel.out" 2>"$work/fendrel.err" {WINE_SESSION_LOCK_FD}>&-
code=$?
tr -d '\r' <"$work/fendrel.out" >"$work/fendrel.txt"
tr -d '\r' <"$work/fendrel.err" >>"$work/fendrel.txt"
[ "$code" -eq 0 ] && pass "fendrelc: exit code 0" || fail "fendrelc: exit code $code, not 0"
for name in "${fendrel_rows[@]}"; do
  grep -q "^Completed .*$name " "$work/fendrel.txt" && pass "fendrel $name: completed" || fail "fendrel $name: not completed"
  grep -qF "${name%.*}.decoding.wav" "$work/fendrel.log" && pass "fendrel $name: the encoder was given the decoder's WAV" ||
    fail "fendrel $name: the encoder was not given the decoder's WAV"
done
grep -q "^Not included.*aac-mono22k.m4a\$" "$work/fendrel.txt" && pass "fendrel: 22050 Hz is not included" ||
  fail "fendrel: the 22050 Hz source was not refused"
# The decodes fendrel asks for, as its serve mode gets them (a third field "16").
requests=
for name in alac24.m4a wvfloat.wv aac.m4a wma2.wma wvsix.wv; do
  requests+="$(win "$work/files/$name")"$'\t'"$(win "$work/check/16-${name%.*}.wav")"$'\tstereo\t16\n'
done
answers=$(printf '%s' "$requests" | wine "$bin_dir/sourcedec.exe" --serve 2>/dev/null {WINE_SESSION_LOCK_FD}>&- | tr -d '\r')
[ "$(grep -c '^0' <<<"$answers")" -eq 5 ] && pass "sourcedec: five 16-bit decodes done" || fail "sourcedec's answers: $answers"
for name in alac24.m4a wvfloat.wv aac.m4a wma2.wma wvsix.wv; do
  ours="$work/check/16-${name%.*}.wav"
  bits=$(bits_of "$ours")
  [ "$bits" = 16 ] && pass "fendrel $name: decoded to 16 bits" || fail "fendrel $name: decoded to ${bits:-no} bits"
  ffmpeg -v error -y -i "$name" -ac 2 -c:a pcm_s16le "$work/check/ffmpeg16.wav"
  verdict=$(compare step "$ours" "$work/check/ffmpeg16.wav")
  case $verdict in
    ok*) pass "fendrel $name: ffmpeg's 16 bits within a step (${verdict#ok })" ;;
    *) fail "fendrel $name: not ffmpeg's 16 bits (${verdict#bad })" ;;
  esac
done

if [ "$failures" -ne 0 ]; then
  echo "--- quilletc's output:"
  cat "$work/run.txt"
  echo "--- fendrelc's output:"
  cat "$work/fendrel.txt"
  echo "FAIL: $failures of the checks"
  exit 1
fi
echo "PASS: every source FFmpeg's decoders read decoded as ffmpeg decodes it and encoded; broken ones failed alone"
