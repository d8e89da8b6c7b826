#!/usr/bin/env bash
# Disc image benchmark: a 60-minute FLAC image of 15 tracks with its cue
# sheet, queued as the sheet, against the same 15 tracks as separate FLAC
# files. quillet.exe under Wine encodes each as one batch with the lame.exe
# beside it (128 kbps, stereo), "Parallel jobs" at "Auto", begun at once and
# closing the program at its end; each batch runs RUNS times (default 3),
# the medians shown. Target: the image at most 1.15 times the separate files
# (each track's decoder seeks to its start in the image instead of decoding
# from the beginning).
#
# Usage: bash scripts/bench-cue.sh [RUNS]
#
# Wine counts every processor of the machine, whatever the affinity: to
# measure two processors, run it as  taskset -c 2,3 bash scripts/bench-cue.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null
runs=${1:-3}
bench="$root/build/bench/cue"
. scripts/bench-session.sh
bench_session_start
setting Savelist 0
setting Stereo 0
setting Parallel 0

# 15 tracks of 4 minutes, a tone of its own each, as one image and as files.
rm -rf "$bench"
mkdir -p "$bench/image/in" "$bench/files/in"
sheet="$bench/image/in/Album.cue"
printf 'PERFORMER "Bench"\r\nTITLE "Sixty minutes"\r\nFILE "Album.flac" WAVE\r\n' >"$sheet"
parts=()
for ((i = 1; i <= 15; i++)); do
  track=$(printf '%02d' "$i")
  sox -n -r 44100 -c 2 -b 16 "$bench/track$track.wav" synth 240 sine $((200 + 10 * i)) pinknoise vol 0.5
  flac -s -f "$bench/track$track.wav" -o "$bench/files/in/$track - Track $track.flac"
  parts+=("$bench/track$track.wav")
  printf '  TRACK %s AUDIO\r\n    TITLE "Track %s"\r\n    INDEX 01 %02d:00:00\r\n' "$track" "$track" $((4 * (i - 1))) >>"$sheet"
done
sox "${parts[@]}" "$bench/Album.wav"
flac -s -f "$bench/Album.wav" -o "$bench/image/in/Album.flac"
rm -f "$bench"/*.wav

# once FOLDER SOURCE: quillet on SOURCE (a folder or the sheet) until it
# closes itself; prints the wall time. Fails unless 15 MP3s were made.
once() {
  local folder=$1 source=$2 start made
  find "$folder/in" -name '*.mp3' -delete
  start=$(now)
  if ! timeout 900 wine "$root/build/bin/quillet.exe" "$(win "$source")" >"$folder/quillet.log" 2>&1 {WINE_SESSION_LOCK_FD}>&-; then
    echo "bench: quillet did not finish the batch by itself (see $folder/quillet.log)" >&2
    return 1
  fi
  elapsed "$start" "$(now)"
  made=$(find "$folder/in" -name '*.mp3' -size +0 | wc -l)
  [ "$made" -eq 15 ] || { echo "bench: quillet made $made of 15 MP3 files" >&2; return 1; }
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
image=() files=()
for ((run = 1; run <= runs; run++)); do
  files+=("$(once "$bench/files" "$bench/files/in")") || exit 1
  image+=("$(once "$bench/image" "$sheet")") || exit 1
done
f=$(median "${files[@]}")
m=$(median "${image[@]}")
printf '%-34s %10s\n' batch "median s"
printf '%-34s %10.2f\n' "15 FLAC files of 4 minutes" "$f"
printf '%-34s %10.2f\n' "one 60-minute FLAC image, its sheet" "$m"
printf '%-34s %10.3f   (target <= 1.15)\n' "image / files" "$(ratio "$m" "$f")"
