#!/usr/bin/env bash
# Disc images split by their cue sheets, end to end, against Debian's shntool:
# a 3-minute CD image made here by SoX (a sweep and noise, so that every
# sample is its own), as WAV and as FLAC, with a sheet of four tracks, gaps
# before three of them (shntool's split keeps each gap at the end of the
# track before it, as a CD plays) and the FLAC's sheet naming "Album.wav"
# as rippers write it. quilletc queues the sheet alone and gives one MP3 per
# track; each one's audio is lame.exe's MP3 of shntool's WAV of that track,
# byte for byte (only the tags differ: the sheet's), and decodes to exactly
# that track's length; "Check each MP3" passes every track. A sheet that does
# not fit its image is refused with its line, and nothing of it is encoded.
# An image that holds its sheet (FLAC's comment or block, WavPack's APEv2
# item) gives the same tracks queued alone, and one job with --no-split.
#
#   tests/sources/cue_split_test.sh WORK_DIR BIN_DIR
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../script_start.sh" "$@"
needs_programs quilletc.exe lame.exe sourcedec.exe
needs_tools sox flac metaflac wavpack shntool ffprobe mpg123 python3

rm -rf "$work/wav" "$work/flac" "$work/shn" "$work/check" "$work"/{comment,block,wavpack,whole}
mkdir -p "$work/wav" "$work/flac" "$work/shn" "$work/check"
cd "$work/wav"
sox -V1 -D -n -r 44100 -c 2 -b 16 Album.wav synth 180 sine 200-4000 pinknoise vol 0.5 || { echo "FAIL: making the image"; exit 1; }
cat >Album.cue <<'EOF'
REM GENRE "Test"
REM DATE 2026
PERFORMER "The Band"
TITLE "The Album"
FILE "Album.wav" WAVE
  TRACK 01 AUDIO
    TITLE "First"
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    TITLE "Second"
    INDEX 00 00:40:00
    INDEX 01 00:42:17
  TRACK 03 AUDIO
    TITLE "Third"
    INDEX 00 01:30:60
    INDEX 01 01:31:00
  TRACK 04 AUDIO
    TITLE "Fourth"
    INDEX 00 02:10:00
    INDEX 01 02:12:74
EOF
titles=("First" "Second" "Third" "Fourth")
flac -s -f Album.wav -o "$work/flac/Album.flac" && cp Album.cue "$work/flac/Album.cue"
shntool split -q -f Album.cue -o wav -d "$work/shn" Album.wav >/dev/null 2>&1
[ "$(ls "$work/shn" | wc -l)" -eq 4 ] || { echo "FAIL: shntool split gave $(ls "$work/shn" | wc -l) files"; exit 1; }

start_wine_session
frames() { ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 "$1"; }
# audio MP3: the MP3's bytes without its ID3 tags (version 2 at the start, version 1 at the end).
audio() {
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
if data[:3] == b"ID3":
    size = 0
    for b in data[6:10]:
        size = size << 7 | (b & 0x7F)
    data = data[10 + size:]
if data[-128:-125] == b"TAG":
    data = data[:-128]
sys.stdout.buffer.write(data)
PY
}

wine reg delete 'HKCU\Software\Kelvarin\Quillet' /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
for image in wav flac; do
  wine "$bin_dir/quilletc.exe" --verify -j 2 -b 128 "$(win "$work/$image/Album.cue")" \
    </dev/null >"$work/$image.out" 2>&1 {WINE_SESSION_LOCK_FD}>&-
  code=$?
  tr -d '\r' <"$work/$image.out" >"$work/$image.txt"
  [ "$code" -eq 0 ] && pass "$image image: exit code 0" || { fail "$image image: exit code $code"; cat "$work/$image.txt"; }
  [ "$(grep -c '^Completed' "$work/$image.txt")" -eq 4 ] && pass "$image image: four tracks completed" ||
    fail "$image image: not four tracks completed"
  [ -e "$work/$image/Album.mp3" ] && fail "$image image: the whole image was encoded too"
  n=0
  for split in "$work"/shn/*.wav; do
    n=$((n + 1))
    name=$(printf '%02d - %s' "$n" "${titles[$((n - 1))]}")
    mp3="$work/$image/$name.mp3"
    [ -s "$mp3" ] || { fail "$image $name: no MP3"; continue; }
    wine "$bin_dir/lame.exe" --quiet -b 128 -m s "$(win "$split")" "$(win "$work/check/split.mp3")" \
      </dev/null >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
    if cmp -s <(audio "$mp3") <(audio "$work/check/split.mp3"); then
      pass "$image $name: lame.exe's MP3 of shntool's track, byte for byte"
    else
      fail "$image $name: not lame.exe's MP3 of shntool's track"
    fi
    mpg123 -q -w "$work/check/decoded.wav" "$mp3" 2>/dev/null
    expected=$(frames "$split")
    got=$(frames "$work/check/decoded.wav")
    [ "$got" = "$expected" ] && pass "$image $name: decodes to the track's $expected frames" ||
      fail "$image $name: decodes to $got frames, not $expected"
  done
done

# An image that holds its sheet, queued alone (no .cue beside it): as a FLAC
# CUESHEET comment (metaflac), as FLAC's CUESHEET block (flac --cuesheet: no
# titles, the tracks are named by their numbers), and as WavPack's APEv2
# "Cuesheet" item. Each gives the same four tracks; with --no-split, or the
# stored value SplitCue "0", the image is one job.
mkdir -p "$work/comment" "$work/block" "$work/wavpack" "$work/whole"
cp "$work/flac/Album.flac" "$work/comment/Album.flac" &&
  metaflac --set-tag-from-file=CUESHEET="$work/wav/Album.cue" "$work/comment/Album.flac" &&
  flac -s -f --cuesheet="$work/wav/Album.cue" "$work/wav/Album.wav" -o "$work/block/Album.flac" &&
  wavpack -q -y -w Cuesheet=@"$work/wav/Album.cue" "$work/wav/Album.wav" -o "$work/wavpack/Album.wv" &&
  cp "$work/comment/Album.flac" "$work/whole/Album.flac" || { echo "FAIL: making the images that hold their sheet"; exit 1; }
rm -f "$work"/{comment,block,wavpack,whole}/*.mp3
for image in comment/Album.flac block/Album.flac wavpack/Album.wv; do
  folder=$work/${image%%/*}
  wine "$bin_dir/quilletc.exe" -j 2 -b 128 "$(win "$work/$image")" </dev/null >"$folder.out" 2>&1 {WINE_SESSION_LOCK_FD}>&-
  code=$?
  tr -d '\r' <"$folder.out" >"$folder.txt"
  [ "$code" -eq 0 ] && pass "$image's own sheet: exit code 0" || { fail "$image's own sheet: exit code $code"; cat "$folder.txt"; }
  [ "$(grep -c '^Completed' "$folder.txt")" -eq 4 ] && pass "$image's own sheet: four tracks completed" ||
    fail "$image's own sheet: not four tracks completed"
  [ -e "$folder/Album.mp3" ] && fail "$image's own sheet: the whole image was encoded too"
  n=0
  for split in "$work"/shn/*.wav; do
    n=$((n + 1))
    if [ "${image%%/*}" = block ]; then name=$(printf '%02d' "$n"); else name=$(printf '%02d - %s' "$n" "${titles[$((n - 1))]}"); fi
    mp3="$folder/$name.mp3"
    [ -s "$mp3" ] || { fail "$image $name: no MP3"; ls "$folder"; continue; }
    wine "$bin_dir/lame.exe" --quiet -b 128 -m s "$(win "$split")" "$(win "$work/check/split.mp3")" \
      </dev/null >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
    cmp -s <(audio "$mp3") <(audio "$work/check/split.mp3") &&
      pass "$image $name: lame.exe's MP3 of shntool's track, byte for byte" ||
      fail "$image $name: not lame.exe's MP3 of shntool's track"
  done
done
wine "$bin_dir/quilletc.exe" --no-split -b 128 "$(win "$work/whole/Album.flac")" </dev/null >"$work/whole.out" 2>&1 \
  {WINE_SESSION_LOCK_FD}>&-
code=$?
tr -d '\r' <"$work/whole.out" >"$work/whole.txt"
[ "$code" -eq 0 ] && [ "$(grep -c '^Completed' "$work/whole.txt")" -eq 1 ] && [ -s "$work/whole/Album.mp3" ] &&
  [ ! -e "$work/whole/01 - First.mp3" ] && pass "--no-split: the image is one job, Album.mp3" ||
  { fail "--no-split: not one job (exit code $code)"; cat "$work/whole.txt"; ls "$work/whole"; }
# The stored value "0" alone ("Split images by their cue sheet" off) does the same.
rm -f "$work/whole/Album.mp3"
key='HKCU\Software\Kelvarin\Quillet'
wine reg add "$key" /v SplitCue /d 0 /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
wine "$bin_dir/quilletc.exe" -b 128 "$(win "$work/whole/Album.flac")" </dev/null >"$work/whole.out" 2>&1 \
  {WINE_SESSION_LOCK_FD}>&-
code=$?
wine reg delete "$key" /v SplitCue /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
tr -d '\r' <"$work/whole.out" >"$work/whole.txt"
[ "$code" -eq 0 ] && [ "$(grep -c '^Completed' "$work/whole.txt")" -eq 1 ] && [ -s "$work/whole/Album.mp3" ] &&
  [ ! -e "$work/whole/01 - First.mp3" ] && pass "stored SplitCue \"0\": the image is one job, Album.mp3" ||
  { fail "stored SplitCue \"0\": not one job (exit code $code)"; cat "$work/whole.txt"; ls "$work/whole"; }

# A sheet whose index lies past its image's end: refused with its line, nothing encoded.
sed 's/INDEX 01 02:12:74/INDEX 01 03:12:74/' "$work/wav/Album.cue" >"$work/wav/Past.cue"
wine "$bin_dir/quilletc.exe" -b 128 "$(win "$work/wav/Past.cue")" </dev/null >"$work/past.out" 2>&1 \
  {WINE_SESSION_LOCK_FD}>&-
tr -d '\r' <"$work/past.out" >"$work/past.txt"
grep -q "^Not included (a cue sheet that cannot be used, line 20: .*): .*Past.cue$" "$work/past.txt" &&
  pass "a sheet past its image's end: refused with its line" || { fail "the sheet past its image's end"; cat "$work/past.txt"; }
grep -q '^Completed' "$work/past.txt" && fail "a track of the refused sheet was encoded"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
