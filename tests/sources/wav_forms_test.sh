#!/usr/bin/env bash
# Every WAV and AIFF form a user may have, end to end: a table of files made
# here by SoX, ffmpeg and tests/sources/wav_forms.py (integer PCM of 8 to 32
# bits, float of 32 and 64, each also as WAVE_FORMAT_EXTENSIBLE, A-law,
# µ-law, 1 to 8 channels, chunks before the format chunk and after the
# samples, RF64, AIFF), in one batch of quilletc.exe and one of fendrelc.exe
# with the test encoder in BladeEnc's place. Every row completes, or is not
# included where a rule refuses it (a sample rate the encoder does not take,
# MPEG-in-WAV, AIFF-C); nothing halts. In quillet each MP3 decodes (mpg123)
# to exactly the source's length, and
#   lame:    (a form lame.exe reads) is Debian's lame's MP3 byte for byte;
#   lame8:   (8-bit) holds as many frames as Debian's lame's
#            (tests/lame/same_as_debian_test.sh says why the bytes differ);
#   CODEC:   (decoded) is lame.exe's MP3 of Debian's ffmpeg's decode of the
#            source to that PCM codec, byte for byte;
#   downmix: (more than two channels) sourcedec's stereo is within one step
#            of the 16-bit scale of `ffmpeg -ac 2`'s, and the MP3 is
#            lame.exe's of that stereo.
# In fendrel the encoder is given plain 8- and 16-bit PCM of one or two channels
# itself and sourcedec's WAV of every other form, which for it is of 16 bits
# (checked against ffmpeg's 16-bit decode, within a step, on a few rows).
#
#   tests/sources/wav_forms_test.sh WORK_DIR BIN_DIR
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../script_start.sh" "$@"
needs_programs quilletc.exe fendrelc.exe lame.exe sourcedec.exe test_encoder.exe
needs_tools sox ffmpeg ffprobe mpg123 lame python3

rm -rf "$work/files" "$work/out" "$work/fendrel" "$work/check"
mkdir -p "$work/files" "$work/out" "$work/fendrel" "$work/check"
cd "$work/files"
forms="python3 $tests_dir/sources/wav_forms.py"
tone="synth 1.5 sine 440 pinknoise vol 0.5"
sox -V1 -D -n -r 44100 -c 2 -b 16 base.wav $tone
sox -V1 -D -n -r 44100 -c 6 -b 16 six-base.wav synth 1.5 sine 440 sine 550 sine 660 sine 770 sine 880 pinknoise vol 0.7

# name|how it is made|what the MP3 must be
rows=(
  "pcm8.wav|sox -D base.wav -b 8 -e unsigned-integer pcm8.wav|lame8"
  "pcm16.wav|cp base.wav pcm16.wav|lame"
  "pcm24.wav|sox -D base.wav -b 24 pcm24.wav|lame"
  "pcm32.wav|sox -D base.wav -b 32 pcm32.wav|lame"
  "float32.wav|sox -D base.wav -b 32 -e floating-point float32.wav|pcm_s32le"
  "float64.wav|sox -D base.wav -b 64 -e floating-point float64.wav|pcm_s32le"
  "ext-pcm8.wav|$forms pcm8.wav ext-pcm8.wav --extensible --mask 3|lame8"
  "ext-pcm16.wav|$forms pcm16.wav ext-pcm16.wav --extensible --mask 3|lame"
  "plain-pcm24.wav|$forms pcm24.wav plain-pcm24.wav --plain|lame"
  "ext-pcm32.wav|$forms pcm32.wav ext-pcm32.wav --extensible --mask 3|lame"
  "ext-float32.wav|$forms float32.wav ext-float32.wav --extensible --mask 3|pcm_s32le"
  "ext-float64.wav|$forms float64.wav ext-float64.wav --extensible --mask 3|pcm_s32le"
  "alaw.wav|sox -D base.wav -e a-law alaw.wav|pcm_s16le"
  "mulaw.wav|sox -D base.wav -e u-law mulaw.wav|pcm_s16le"
  "ext-alaw.wav|$forms alaw.wav ext-alaw.wav --extensible --mask 3|pcm_s16le"
  "mono.wav|sox -D base.wav -c 1 mono.wav|lame"
  "three.wav|sox -D six-base.wav three-sox.wav remix 1 2 3 && $forms three-sox.wav three.wav --extensible --mask 7|downmix"
  "six.wav|cp six-base.wav six.wav|downmix"
  "six-nomask.wav|$forms six-base.wav six-nomask.wav --plain|downmix"
  "six24.wav|sox -D six-base.wav -b 24 six24.wav|downmix"
  "sixfloat.wav|sox -D six-base.wav -e floating-point -b 32 sixfloat.wav|downmix"
  "eight.wav|sox -D six-base.wav eight-sox.wav remix 1 2 3 4 5 6 1 2 && $forms eight-sox.wav eight.wav --mask 0x63F|downmix"
  "chunks-before.wav|$forms base.wav chunks-before.wav --before JUNK,LIST,bext|lame"
  "fact-peak.wav|$forms float32.wav fact-peak.wav --before fact,PEAK|pcm_s32le"
  "list-after.wav|$forms base.wav list-after.wav --after LIST|lame"
  "rf64.wav|ffmpeg -v error -i base.wav -rf64 always rf64.wav|pcm_s16le"
  "pcm8.aiff|sox -D base.wav -b 8 pcm8.aiff|lame8"
  "pcm16.aiff|sox -D base.wav pcm16.aiff|lame"
  "pcm24.aiff|sox -D base.wav -b 24 pcm24.aiff|lame"
  "six.aiff|sox -D six-base.wav six.aiff|downmix"
  "rate8000.wav|sox -D base.wav -r 8000 rate8000.wav|refused"
  "mpeg.wav|ffmpeg -v error -i base.wav -c:a libmp3lame -b:a 128k -f wav mpeg.wav|refused"
  "aifc.aif|sox -D base.wav -t aifc aifc.aif|refused"
)
for entry in "${rows[@]}"; do
  IFS='|' read -r name how _ <<<"$entry"
  bash -c "$how" 2>/dev/null && [ -s "$name" ] || { echo "FAIL: making $name" >&2; exit 1; }
done

start_wine_session

# frames FILE: the sample frames of a WAV or AIFF file, by ffprobe.
frames() { ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 "$1"; }
# within_a_step OURS THEIRS: both WAV files' samples on the 16-bit scale differ by at most 1.
within_a_step() { python3 "$tests_dir/sources/wav_samples.py" step "$1" "$2"; }
# lame_exe IN OUT: our lame.exe with quilletc's switches for -b 128.
switches=(-b 128 -m s)
lame_exe() {
  wine "$bin_dir/lame.exe" --quiet "${switches[@]}" "$(win "$1")" "$(win "$2")" </dev/null >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
}

# --- quillet: every row in one batch, its stored settings the defaults ---
wine reg delete 'HKCU\Software\Kelvarin\Quillet' /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
sources=()
for entry in "${rows[@]}"; do sources+=("$(win "$work/files/${entry%%|*}")"); done
# --verify: each MP3 is checked too, against its source's length (sourcedec's own decode of a decoded form).
wine "$bin_dir/quilletc.exe" --verify -j 2 -b 128 -o "$(win "$work/out")" "${sources[@]}" \
  </dev/null >"$work/run.out" 2>"$work/run.err" {WINE_SESSION_LOCK_FD}>&-
code=$?
tr -d '\r' <"$work/run.out" >"$work/run.txt"
tr -d '\r' <"$work/run.err" >>"$work/run.txt"
[ "$code" -eq 0 ] && pass "quilletc: exit code 0" || fail "quilletc: exit code $code, not 0"
grep -qi "halt" "$work/run.txt" && fail "quilletc: an encoder halted"

for entry in "${rows[@]}"; do
  IFS='|' read -r name _ kind <<<"$entry"
  mp3="$work/out/${name%.*}.mp3"
  if [ "$kind" = refused ]; then
    grep -q "^Not included.*$name\$" "$work/run.txt" && pass "$name: not included" || fail "$name: not refused"
    [ -e "$mp3" ] && fail "$name: an MP3 of a refused file"
    continue
  fi
  grep -q "^Completed .*$name " "$work/run.txt" || { fail "$name: not completed"; continue; }
  [ -s "$mp3" ] || { fail "$name: no MP3"; continue; }
  mpg123 -q -w "$work/check/decoded.wav" "$mp3" 2>/dev/null
  expected=$(frames "$name")
  got=$(frames "$work/check/decoded.wav")
  [ "$got" = "$expected" ] && pass "$name: decodes to its $expected frames" ||
    fail "$name: decodes to $got frames, not $expected"
  case $kind in
    lame|lame8)
      lame --quiet "${switches[@]}" "$name" "$work/check/debian.mp3" 2>/dev/null
      if [ "$kind" = lame ]; then
        cmp -s "$mp3" "$work/check/debian.mp3" && pass "$name: Debian's lame's MP3, byte for byte" ||
          fail "$name: not the MP3 of Debian's lame"
      else
        mpg123 -q -w "$work/check/debian.wav" "$work/check/debian.mp3" 2>/dev/null
        [ "$(frames "$work/check/debian.wav")" = "$got" ] && pass "$name: as many frames as Debian's lame's" ||
          fail "$name: other frames than Debian's lame's"
      fi
      ;;
    downmix)
      stereo="$work/check/${name%.*}-stereo.wav"
      wine "$bin_dir/sourcedec.exe" "$(win "$work/files/$name")" "$(win "$stereo")" </dev/null >/dev/null 2>&1 \
        {WINE_SESSION_LOCK_FD}>&-
      ffmpeg -v error -y -i "$name" -ac 2 -c:a pcm_s24le "$work/check/ffmpeg-stereo.wav"
      verdict=$(within_a_step "$stereo" "$work/check/ffmpeg-stereo.wav")
      case $verdict in
        ok*) pass "$name: the stereo of ffmpeg -ac 2 within a step (${verdict#ok })" ;;
        *) fail "$name: not the stereo of ffmpeg -ac 2 (${verdict#bad })" ;;
      esac
      lame_exe "$stereo" "$work/check/ours.mp3"
      cmp -s "$mp3" "$work/check/ours.mp3" && pass "$name: lame.exe's MP3 of that stereo" ||
        fail "$name: not lame.exe's MP3 of its decoded stereo"
      ;;
    *)
      ffmpeg -v error -y -i "$name" -map_metadata -1 -fflags +bitexact -c:a "$kind" -rf64 never "$work/check/ffmpeg.wav"
      lame_exe "$work/check/ffmpeg.wav" "$work/check/ffmpeg.mp3"
      cmp -s "$mp3" "$work/check/ffmpeg.mp3" && pass "$name: lame.exe's MP3 of ffmpeg's $kind decode" ||
        fail "$name: not lame.exe's MP3 of ffmpeg's $kind decode"
      ;;
  esac
done

# --- fendrel: the test encoder in BladeEnc's place, which logs what it is given ---
fendrel_reads=(pcm16.wav mono.wav chunks-before.wav list-after.wav pcm16.aiff pcm8.wav pcm8.aiff)
wine reg delete 'HKCU\Software\Kelvarin\Fendrel' /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
wine reg add 'HKCU\Software\Kelvarin\Fendrel' /v BladePath /d "$(win "$bin_dir/test_encoder.exe")" /f \
  >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
TEST_ENCODER_LOG="$(win "$work/fendrel.log")" TEST_ENCODER_STEP_MS=0 \
  wine "$bin_dir/fendrelc.exe" -j 2 -o "$(win "$work/fendrel")" "${sources[@]}" \
  </dev/null >"$work/fendrel.out" 2>"$work/fendrel.err" {WINE_SESSION_LOCK_FD}>&-
code=$?
tr -d '\r' <"$work/fendrel.out" >"$work/fendrel.txt"
tr -d '\r' <"$work/fendrel.err" >>"$work/fendrel.txt"
[ "$code" -eq 0 ] && pass "fendrelc: exit code 0" || fail "fendrelc: exit code $code, not 0"
grep -qi "halt" "$work/fendrel.txt" && fail "fendrelc: an encoder halted"
for entry in "${rows[@]}"; do
  IFS='|' read -r name _ kind <<<"$entry"
  if [ "$kind" = refused ]; then
    grep -q "^Not included.*$name\$" "$work/fendrel.txt" && pass "fendrel $name: not included" ||
      fail "fendrel $name: not refused"
    continue
  fi
  grep -q "^Completed .*$name " "$work/fendrel.txt" && pass "fendrel $name: completed" ||
    fail "fendrel $name: not completed"
  # BladeEnc reads plain 8- and 16-bit PCM of one or two channels itself, the rest as sourcedec's WAV.
  case " ${fendrel_reads[*]} " in *" $name "*) given="$name" ;; *) given="${name%.*}.decoding.wav" ;; esac
  grep -qF "$given" "$work/fendrel.log" && pass "fendrel $name: the encoder was given $given" ||
    fail "fendrel $name: the encoder was not given $given"
done

# sourcedec's 16-bit decodes for fendrel, asked as its serve mode is (a third field "16").
requests=
for name in pcm24.wav float64.wav alaw.wav six24.wav rf64.wav pcm8.aiff; do
  requests+="$(win "$work/files/$name")"$'\t'"$(win "$work/check/16-$name")"$'\t16\n'
done
answers=$(printf '%s' "$requests" | wine "$bin_dir/sourcedec.exe" --serve 2>/dev/null {WINE_SESSION_LOCK_FD}>&- | tr -d '\r')
[ "$(grep -c '^0' <<<"$answers")" -eq 6 ] && pass "sourcedec: six 16-bit decodes done" || fail "sourcedec's answers: $answers"
for name in pcm24.wav float64.wav alaw.wav six24.wav rf64.wav pcm8.aiff; do
  ours="$work/check/16-$name"
  bits=$(ffprobe -v error -show_entries stream=bits_per_sample -of csv=p=0 "$ours" 2>/dev/null)
  [ "$bits" = 16 ] && pass "fendrel $name: decoded to 16 bits" || fail "fendrel $name: decoded to ${bits:-no} bits"
  ffmpeg -v error -y -i "$name" -ac 2 -c:a pcm_s16le "$work/check/ffmpeg16.wav"
  [ "$name" = six24.wav ] || ffmpeg -v error -y -i "$name" -c:a pcm_s16le "$work/check/ffmpeg16.wav"
  verdict=$(within_a_step "$ours" "$work/check/ffmpeg16.wav")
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
echo "PASS: every WAV and AIFF form encoded or refused by rule; none halted"
