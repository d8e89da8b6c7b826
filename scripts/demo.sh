#!/usr/bin/env bash
# The main job: a real batch encode under Wine. Installs what is missing,
# builds, makes a few short WAV and AIFF files, sets quillet up (no encoder
# chosen: it finds the lame.exe that ships beside it; the batch starts on
# enqueue and the program closes itself at its end), hands it a saved job list that gives each
# file an ID3 tag, and lets it encode. Then it lists the MP3 files with their
# sizes and the tags at their ends. Without DISPLAY it runs on its own Xvfb
# display; a screenshot taken during the batch goes to build/demo.png.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)

bash scripts/install-deps.sh
bash scripts/build.sh

music="$root/build/demo/music"
rm -rf "$music"
mkdir -p "$music/Live"
# (--comment "": no comment chunk, so the AIFF header starts with its COMM chunk)
sox -n --comment "" -r 44100 -c 2 -b 16 "$music/01 Morning.wav" synth 4 sine 440 fade 0 4 0.5
sox -n --comment "" -r 44100 -c 2 -b 16 "$music/02 Noon.wav" synth 3 sine 523.25 sine 659.25 fade 0 3 0.5
sox -n --comment "" -r 44100 -c 1 -b 16 "$music/03 Evening.wav" synth 5 pluck 220 fade 0 5 1
sox -n --comment "" -r 44100 -c 2 -b 16 "$music/Live/04 Encore.aiff" synth 2 square 330 vol 0.3
# A name and a title in other scripts: the MP3 keeps the name, the tags the title.
sox -n --comment "" -r 44100 -c 2 -b 16 "$music/05 Сказка 雨の日.wav" synth 3 sine 392 fade 0 3 0.5
echo "demo: sound files in $music:"
ls -lR "$music"

. tests/wine_session.sh
trap wine_session_stop EXIT
# A prefix of its own, so that these settings never reach the tests' prefix.
wine_session_start "$root/build/wineprefix-encode"
echo "demo: display $DISPLAY, Wine prefix $WINEPREFIX"

# Wine shows the Unix root as drive Z:.
win() { local path="Z:$1"; printf '%s' "${path//\//\\}"; }

key='HKCU\SOFTWARE\Kelvarin\Quillet'
setting() { wine reg add "$key" /v "$1" /t REG_SZ /d "$2" /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-; }
# No encoder chosen, as after a fresh installation: quillet takes the lame.exe beside it.
wine reg delete "$key" /v LamePath /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&- || true
setting Autostart 1
setting Close 1
setting Shutdown 0
setting Savelist 1
setting Bitrate 128
setting Stereo 1
setting Output ""
setting OutputPattern ""
setting Other ""
setting ID3v2 1
echo "demo: quillet set up: the LAME beside it, J stereo 128 kbps, autostart, close on end"

# The saved job list quillet restores at start: each file with its options
# and an ID3 tag. Integers are 32-bit little-endian, flags one byte, texts
# counted.
int32() { local n=$(( $1 & 0xFFFFFFFF )); printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' \
  $((n & 255)) $((n >> 8 & 255)) $((n >> 16 & 255)) $((n >> 24 & 255)))"; }
flag() { printf "$(printf '\\x%02x' "$1")"; }
text() { local LC_ALL=C; int32 "${#1}"; printf '%s' "$1"; }  # texts are UTF-8, counted in bytes
job() {  # path title album genre-position
  local path; path=$(win "$1")
  text "$path"; int32 0; int32 0; flag 1; int32 128
  flag 0; flag 0; flag 0; flag 0; flag 0; flag 0; flag 0; flag 0
  int32 1; flag 1
  text "$2"; text "Quillet demo"; text "$3"; text "2026"; text "encoded under Wine"; int32 "$4"
}
joblist="$root/build/bin/quillet.dat"
{
  printf 'QLFILES'
  job "$music/01 Morning.wav" "Morning" "Day" 0
  job "$music/02 Noon.wav" "Noon" "Day" 0
  job "$music/03 Evening.wav" "Evening" "Day" 0
  job "$music/Live/04 Encore.aiff" "Encore" "Live" 0
  job "$music/05 Сказка 雨の日.wav" "Сказка – Björk" "Ночь" 0
  int32 -1
} >"$joblist"

start=$(date +%s.%N)
# (LAME's own console output goes to a log: the program never reads it)
wine "$root/build/bin/quillet.exe" >"$root/build/demo/quillet.log" 2>&1 {WINE_SESSION_LOCK_FD}>&- &
quillet=$!
echo "demo: quillet.exe (pid $quillet) started; it encodes the saved jobs and closes itself"
for ((tries = 0; tries < 100; tries++)); do
  window=$(xdotool search --onlyvisible --classname quillet.exe 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$quillet" 2>/dev/null || break
  sleep 0.1
done
if [ -n "${window:-}" ]; then
  echo "demo: window \"$(xdotool getwindowname "$window" 2>/dev/null || true)\""
  import -window root "$root/build/demo.png" 2>/dev/null && echo "demo: screenshot in $root/build/demo.png"
fi
status=0
wait "$quillet" || status=$?
echo "demo: quillet.exe ended by itself (exit code $status) after" \
  "$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
rm -f "$joblist"

# A text field of the ID3 version 1 tag in a file's last 128 bytes (Latin-1): file, offset, length.
field() { tail -c $((128 - $2)) "$1" | head -c "$3" | tr -d '\0' | iconv -f latin1 -t utf-8; }
# The same fields of the ID3 version 2 tag at the file's start, read by mutagen.
id3v2() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
from mutagen.id3 import ID3
tag = ID3(sys.argv[1], translate=False)
print('            ID3v2.%d: title "%s", artist "%s", album "%s", year "%s", comment "%s", genre "%s"' % (
    tag.version[1], tag["TIT2"], tag["TPE1"], tag["TALB"], tag["TYER"], tag["COMM::eng"], tag["TCON"].genres[0]))
PY
}
echo "demo: MP3 files made:"
found=0
while IFS= read -r -d '' mp3; do
  found=$((found + 1))
  size=$(stat -c %s "$mp3")
  printf '  %8d bytes  %s\n' "$size" "${mp3#"$music"/}"
  if [ "$(field "$mp3" 0 3)" = TAG ]; then
    printf '            tag: title "%s", artist "%s", album "%s", year "%s", comment "%s", genre %d\n' \
      "$(field "$mp3" 3 30)" "$(field "$mp3" 33 30)" "$(field "$mp3" 63 30)" "$(field "$mp3" 93 4)" \
      "$(field "$mp3" 97 30)" "$(tail -c 1 "$mp3" | od -An -tu1 | tr -d ' ')"
    id3v2 "$mp3"
  else
    echo "            no tag" >&2
    exit 1
  fi
done < <(find "$music" -name '*.mp3' -print0 | sort -z)
[ "$found" -eq 5 ] || { echo "demo: expected 5 MP3 files, found $found" >&2; exit 1; }

# The same folder once more without a window: the console program, with the
# saved settings and two encoders at once, into a target folder of its own.
console_out=$root/build/demo/console
rm -rf "$console_out"
mkdir -p "$console_out"
echo "demo: quilletc.exe -j 2 -o <console folder> <music folder>"
status=0
wine "$root/build/bin/quilletc.exe" -j 2 -o "$(winepath -w "$console_out" 2>/dev/null)" \
  "$(winepath -w "$music" 2>/dev/null)" {WINE_SESSION_LOCK_FD}>&- </dev/null || status=$?
echo "demo: quilletc.exe ended with exit code $status"
made=$(find "$console_out" -name '*.mp3' | wc -l)
[ "$status" -eq 0 ] && [ "$made" -eq 5 ] || { echo "demo: expected 5 MP3 files from quilletc, found $made" >&2; exit 1; }
