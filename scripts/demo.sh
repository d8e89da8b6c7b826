#!/usr/bin/env bash
# The main job: installs what is missing, builds, makes a folder of short
# sound files and starts quillet.exe under Wine on that folder, which queues
# them as encoding jobs. A screenshot of the screen goes to build/demo.png,
# then quillet is ended. Without DISPLAY, it runs on its own Xvfb display.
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
echo "demo: sound files in $music:"
ls -lR "$music"

. tests/wine_session.sh
trap wine_session_stop EXIT
wine_session_start "$root/build/wineprefix"
echo "demo: display $DISPLAY, Wine prefix $WINEPREFIX"

# Wine shows the Unix root as drive Z:.
folder="Z:${music//\//\\}"
wine "$root/build/bin/quillet.exe" "$folder" {WINE_SESSION_LOCK_FD}>&- &
quillet=$!
echo "demo: quillet.exe (pid $quillet) started on $folder"

# Wait for its window, then give it a moment to queue the files and paint.
for ((tries = 0; tries < 200; tries++)); do
  window=$(xdotool search --onlyvisible --classname quillet.exe 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$quillet" 2>/dev/null || { echo "demo: quillet.exe ended early" >&2; exit 1; }
  sleep 0.1
done
if [ -n "$window" ]; then
  echo "demo: window \"$(xdotool getwindowname "$window")\""
else
  echo "demo: no quillet window seen after 20 s" >&2
fi
sleep 3

import -window root "$root/build/demo.png"
echo "demo: screenshot in $root/build/demo.png"

kill "$quillet" 2>/dev/null || true
wait "$quillet" 2>/dev/null || true
echo "demo: quillet.exe ended"
