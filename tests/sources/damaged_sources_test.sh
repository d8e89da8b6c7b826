#!/usr/bin/env bash
# "Damaged sources" end to end: a download that stopped (an MP3 whose LAME
# tag promises far more frames than it holds, an Ogg Vorbis and an Opus file
# cut inside a page) and a FLAC cut short, made here by Debian's tools, in
# batches of quilletc.exe under Wine with "Check each MP3" on. As stored by
# default ("0") each fails its job as ever ("Failed: source ends early"),
# leaving no MP3. With --salvage, and with the stored value "1" alone, each
# lossy one completes, its line saying where the source broke ("Completed
# (source cut at 0:03)"), its MP3 decoding (mpg123) to exactly as many
# samples as the reference decoders (mpg123, oggdec, opusdec) play of the
# cut source, and the check passes it; the cut FLAC still fails.
#
#   tests/sources/damaged_sources_test.sh WORK_DIR BIN_DIR
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../script_start.sh" "$@"
needs_programs quilletc.exe lame.exe sourcedec.exe
needs_tools sox soxi flac oggenc oggdec opusenc opusdec lame mpg123 python3

rm -rf "$work/files" "$work/played"
mkdir -p "$work/files" "$work/played"
cd "$work/files" || exit 1
sox -V1 -D -n -r 44100 -c 2 -b 16 whole.wav synth 8 sine 440 pinknoise vol 0.5 || { echo "FAIL: sox" >&2; exit 1; }
lame --quiet -b 128 whole.wav whole.mp3
cp whole.mp3 intact.mp3
oggenc -Q whole.wav -o whole.ogg
cp whole.ogg intact.ogg
opusenc --quiet whole.wav whole.opus
flac -s -f whole.wav -o whole.flac
rm whole.wav
# Each cut at 45 % of its bytes: inside a frame or a page, long after the headers.
for kind in mp3 ogg opus flac; do
  head -c "$(($(stat -c %s "whole.$kind") * 45 / 100))" "whole.$kind" >"cut-$kind.$kind"
  rm "whole.$kind"
done
# What the reference decoders play of each lossy cut file, in samples per channel.
mpg123 -q -w "$work/played/cut-mp3.wav" cut-mp3.mp3 2>/dev/null
oggdec -Q -o "$work/played/cut-ogg.wav" cut-ogg.ogg 2>/dev/null
opusdec --quiet --no-dither --rate 48000 "cut-opus.opus" "$work/played/cut-opus.wav" 2>/dev/null
mpg123 -q -w "$work/played/intact.wav" intact.mp3 2>/dev/null
oggdec -Q -o "$work/played/intact-ogg.wav" intact.ogg 2>/dev/null

start_wine_session

key='HKCU\Software\Kelvarin\Quillet'
run_batch() {  # run_batch OUTPUT_FOLDER [OPTION]: the four cut files and two whole ones into that folder, with --verify
  rm -rf "$1"
  mkdir -p "$1"
  local sources=()
  for name in cut-mp3.mp3 cut-ogg.ogg cut-opus.opus cut-flac.flac intact.mp3 intact.ogg; do
    sources+=("$(win "$work/files/$name")")
  done
  wine "$bin_dir/quilletc.exe" --verify -j 2 ${2:+"$2"} -o "$(win "$1")" "${sources[@]}" </dev/null >"$1.out" \
    2>"$1.err" {WINE_SESSION_LOCK_FD}>&-
  local code=$?
  tr -d '\r' <"$1.out" >"$1.txt"
  tr -d '\r' <"$1.err" >>"$1.txt"
  return $code
}
samples() {  # samples WAV_OR_MP3: its samples per channel as the reference decoders give them
  case "$1" in
    *.mp3) mpg123 -q -w "$1.wav" "$1" 2>/dev/null && soxi -s "$1.wav" ;;
    *) soxi -s "$1" ;;
  esac
}

wine reg delete "$key" /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
run_batch "$work/failing"
code=$?
[ "$code" -eq 1 ] && pass "as stored by default: exit code 1" || fail "as stored by default: exit code $code, not 1"
grep -q "^Completed  .*intact.mp3  " "$work/failing.txt" && pass "intact.mp3: completed" || fail "intact.mp3: not completed"
for name in cut-mp3.mp3 cut-ogg.ogg cut-opus.opus cut-flac.flac; do
  grep -q "^Failed: source ends early  .*$name" "$work/failing.txt" && pass "$name: fails, as ever" ||
    fail "$name: did not fail with \"source ends early\""
  [ -e "$work/failing/${name%.*}.mp3" ] && fail "$name: a partial MP3 is left" || pass "$name: no MP3 left"
done

check_salvaged() {  # check_salvaged OUTPUT_FOLDER WHAT
  for name in cut-mp3.mp3 cut-ogg.ogg cut-opus.opus; do
    local line mp3="$1/${name%.*}.mp3"
    line=$(grep "  .*$name  " "$1.txt" | head -n 1)
    if [[ $line =~ ^Completed\ \(source\ cut\ at\ [0-9]+:[0-5][0-9]\)\ \  ]]; then
      pass "$2 $name: \"${line%%  *}\""
    else
      fail "$2 $name: not completed with where it broke: \"$line\""
      continue
    fi
    local ours reference
    ours=$(samples "$mp3")
    reference=$(samples "$work/played/${name%.*}.wav")
    # Opus plays at 48000 Hz, so its MP3 is of that rate too.
    [ -n "$ours" ] && [ "$ours" = "$reference" ] && pass "$2 $name: $ours samples, as the reference decoder plays" ||
      fail "$2 $name: ${ours:-no} samples, the reference decoder plays ${reference:-none}"
  done
  grep -q "^Failed: source ends early  .*cut-flac.flac" "$1.txt" && pass "$2 cut-flac.flac: a lossless source fails" ||
    fail "$2 cut-flac.flac: did not fail"
  # Whole sources are whole: completed as ever, as long as they play.
  for name in intact.mp3 intact.ogg; do
    local played="$work/played/intact.wav"
    [ "$name" = intact.ogg ] && played="$work/played/intact-ogg.wav"
    grep -q "^Completed  .*$name  " "$1.txt" && pass "$2 $name: completed, no cut" || fail "$2 $name: not a plain completion"
    [ "$(samples "$1/${name%.*}.mp3")" = "$(samples "$played")" ] && pass "$2 $name: as long as it plays" ||
      fail "$2 $name: not as long as it plays"
  done
}

run_batch "$work/salvaged" --salvage
code=$?
[ "$code" -eq 1 ] && pass "--salvage: exit code 1 (the FLAC)" || fail "--salvage: exit code $code, not 1"
check_salvaged "$work/salvaged" "--salvage:"

wine reg add "$key" /v DamagedSources /d 1 /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
run_batch "$work/stored"
check_salvaged "$work/stored" "stored \"1\":"
wine reg delete "$key" /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-

if [ "$failures" -ne 0 ]; then
  for run in failing salvaged stored; do
    echo "--- quilletc's output ($run):"
    cat "$work/$run.txt"
  done
  echo "FAIL: $failures of the checks"
  exit 1
fi
echo "PASS: damaged lossy sources fail, or are encoded as far as they play; a damaged FLAC always fails"
