#!/usr/bin/env bash
# Compressed sources benchmark: a batch of FLAC files (or M4A files of AAC
# at 160 kbps, with SOURCE_FORMAT=m4a) against the same audio as WAV files.
# quillet.exe under Wine encodes each folder as one batch with the lame.exe
# beside it (128 kbps, stereo), begun at once and closing the program at its
# end; the compressed batch decodes every file with sourcedec.exe piped into
# lame.exe. First with "Parallel jobs" at "Auto" (or JOBS at once), then one
# job at a time. Each batch runs RUNS times (default 5); the figures are the
# medians. Targets: at most 1.15 times WAV for 30-s files, 1.3 times for 2-s
# files, 1.15 times one job at a time.
#
# Usage: [SOURCE_FORMAT=flac|m4a] bash scripts/bench-sources.sh [count:seconds [JOBS [RUNS]]]   (default 20:30 auto 5)
#
# Wine counts every processor of the machine, whatever the affinity: to
# measure two processors, run it as  taskset -c 2,3 bash scripts/bench-sources.sh 200:2 2
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null
entry=${1:-20:30}
jobs=${2:-auto}
runs=${3:-5}
count=${entry%%:*}
seconds=${entry##*:}
format=${SOURCE_FORMAT:-flac}
case $format in flac|m4a) ;; *) echo "bench: SOURCE_FORMAT is flac or m4a" >&2; exit 2 ;; esac
bench="$root/build/bench/sources-${count}x${seconds}s"
. scripts/bench-session.sh
bench_session_start
setting Savelist 0
setting Stereo 0

bench_make_files "$bench/wav" "$count" "$seconds"
rm -rf "$bench/$format"
mkdir -p "$bench/$format/in"
for f in "$bench/wav/in"/*.wav; do
  out="$bench/$format/in/$(basename "${f%.wav}").$format"
  if [ "$format" = flac ]; then
    flac -s -f "$f" -o "$out"
  else
    ffmpeg -v error -y -i "$f" -c:a aac -b:a 160k "$out"
  fi
done

# once FOLDER EXTENSION LOG: quillet on FOLDER/in until it closes itself;
# prints the wall time. Fails unless every source got its MP3.
once() {
  local folder=$1 extension=$2 log=$3 start made
  rm -f "$folder"/in/*.mp3
  start=$(now)
  if ! timeout 1800 wine "$root/build/bin/quillet.exe" "$(win "$folder/in")" >"$log" 2>&1 {WINE_SESSION_LOCK_FD}>&-; then
    echo "bench: quillet did not finish the batch by itself" >&2
    return 1
  fi
  elapsed "$start" "$(now)"
  made=$(find "$folder/in" -name '*.mp3' -size +0 | wc -l)
  [ "$made" -eq "$count" ] || { echo "bench: quillet made $made of $count files from $extension" >&2; return 1; }
}

# The first start of a program in a Wine session loads and maps its files
# (about a second for sourcedec and its DLL here): both start once before
# any batch is timed, so that each batch measures what every job costs.
wine "$root/build/bin/sourcedec.exe" >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&- || true
wine "$root/build/bin/lame.exe" --help >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&- || true

# run FOLDER EXTENSION LOG: the median wall time of RUNS batches.
run() {
  local times=() i
  for ((i = 0; i < runs; i++)); do times+=("$(once "$@")") || return 1; done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) }'
}

slots=$(nproc --all)
[ "$slots" -le 16 ] || slots=16
name=${format^^}
printf '%-26s %10s %10s %10s\n' "${count} x ${seconds} s" "WAV s" "$name s" "$name/WAV"
first=0 label="Auto ($slots at once)"
[ "$jobs" = auto ] || first=$jobs label="$jobs at once"
for parallel in "$first" 1; do
  setting Parallel "$parallel"
  wav=$(run "$bench/wav" wav "$bench/wav.log") || exit 1
  flac=$(run "$bench/$format" "$format" "$bench/$format.log") || exit 1
  [ "$parallel" -eq 1 ] && label="1 (one after another)"
  printf '%-26s %10.2f %10.2f %10.3f\n' "$label" "$wav" "$flac" "$(ratio "$flac" "$wav")"
done
