#!/usr/bin/env bash
# Engine benchmark: how much time quillet adds to a batch beyond the encoder's
# own work. For each case it generates the WAV files, then measures the wall
# time of
#   1. a native loop of Debian's lame over the files (for reference);
#   2. the baseline: bench_serial.exe under Wine starting the lame.exe that
#      ships beside quillet with the same command lines as quillet, one after
#      another, each waited for;
#   3. quillet.exe under Wine started on the folder, encoding all files as one
#      batch that begins at once and closes the program at its end.
# and prints the times and the ratio quillet / baseline.
# Cases: 20 files of 30 s (target ratio <= 1.10) and 200 files of 2 s (<= 1.5);
# first one file of 2 s, whose extra time is what starting and closing the
# program costs, so that "per file" shows what the engine adds to each job.
#
# Then, with "Parallel jobs" set to "Auto" (one encoder per logical
# processor), the same batches against
#   4. bench_parallel.exe starting the same command lines with as many
#      processes at once (the parallel baseline);
# and prints quillet / serial baseline (target <= 0.7) and quillet / parallel
# baseline (targets <= 1.10 for 30-s files, <= 1.3 for 2-s files).
#
# Last, the console program quilletc on the same batches with the same
# settings, one encoder at a time ("-j 1") against the serial baseline and
# "-j auto" against the parallel one.
# OUTPUT_PATTERN=PATTERN measures the same batches with "Output names" set
# (quillet's and quilletc's MP3s then lie in the pattern's folders below the sources').
# Usage: [JOB_SAVE=1] [OUTPUT_PATTERN=PATTERN] bash scripts/bench-engine.sh [count:seconds ...]   (default 1:2 20:30 200:2)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)

bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null

cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(1:2 20:30 200:2)
bench="$root/build/bench"
bin="$root/build/bin"

. scripts/bench-session.sh
bench_session_start
# quillet's defaults (128 kbps, stereo), the lame.exe beside it, the batch
# begun on enqueue, the program closing itself at the end (bench-session.sh);
# JOB_SAVE=1 measures the same batches with "Job save" on (the recovery file
# kept during the batch).
setting Savelist "${JOB_SAVE:-0}"
setting Stereo 0
setting Parallel 1
lame_exe=$(win "$bin/lame.exe")

declare -A serial    # the serial baseline of each case, for the parallel table
declare -A parallel  # the parallel baseline of each case, for the console table
printf '%-12s %10s %12s %12s %8s %9s %13s\n' case "native s" "baseline s" "quillet s" ratio "extra s" "per file ms"
fixed=  # the extra time of the first case, taken as the program's start and close
for entry in "${cases[@]}"; do
  count=${entry%%:*}
  seconds=${entry##*:}
  dir="$bench/${count}x${seconds}s"
  bench_make_files "$dir" "$count" "$seconds"
  files=("$dir"/in/*.wav)

  start=$(now)
  for f in "${files[@]}"; do lame --quiet -b 128 -m s "$f" "${f%.wav}.mp3"; done
  native=$(elapsed "$start" "$(now)")
  bench_remove_mp3s "$dir"

  : >"$dir/commands.txt"
  for f in "${files[@]}"; do
    printf '"%s" -b 128 -m s "%s" "%s"\r\n' "$lame_exe" "$(win "$f")" "$(win "${f%.wav}.mp3")" >>"$dir/commands.txt"
  done
  start=$(now)
  wine "$bin/bench_serial.exe" "$(win "$dir/commands.txt")" >"$dir/baseline.log" 2>&1 {WINE_SESSION_LOCK_FD}>&-
  baseline=$(elapsed "$start" "$(now)")
  made=$(find "$dir/in" -name '*.mp3' | wc -l)
  [ "$made" -eq "$count" ] || { grep '^bench_serial' "$dir/baseline.log" >&2; echo "bench: baseline made $made of $count files" >&2; exit 1; }
  bench_remove_mp3s "$dir"

  # A program that is not set up waits for the user: give up after ten
  # times the baseline.
  limit=$(awk -v b="$baseline" 'BEGIN { printf "%d", b * 10 + 60 }')
  quillet=$(bench_run_quillet "$dir" "$limit" "$dir/quillet.log") || exit 1

  serial[$entry]=$baseline
  bench_remove_mp3s "$dir"
  extra=$(awk -v q="$quillet" -v b="$baseline" 'BEGIN { printf "%.3f", q - b }')
  [ -n "$fixed" ] || fixed=$extra
  printf '%-12s %10.2f %12.2f %12.2f %8.3f %9.2f %13.0f\n' "${count}x${seconds}s" "$native" "$baseline" "$quillet" \
    "$(awk -v q="$quillet" -v b="$baseline" 'BEGIN { printf "%.3f", q / b }')" "$extra" \
    "$(awk -v e="$extra" -v f="$fixed" -v n="$count" 'BEGIN { r = 0; if (n > 1) r = (e - f) * 1000 / (n - 1); printf "%.0f", r }')"
done

# ---- "Parallel jobs": Auto ------------------------------------------------------
setting Parallel 0
slots=$(nproc)
[ "$slots" -le 16 ] || slots=16
echo
echo "Parallel jobs: Auto ($slots encoders at once)"
printf '%-12s %12s %12s %12s %10s %10s\n' case "serial s" "parallel s" "quillet s" "/serial" "/parallel"
for entry in "${cases[@]}"; do
  count=${entry%%:*}
  seconds=${entry##*:}
  dir="$bench/${count}x${seconds}s"
  [ "$count" -gt 1 ] || continue
  bench_remove_mp3s "$dir"

  start=$(now)
  wine "$bin/bench_parallel.exe" "$(win "$dir/commands.txt")" "$slots" >"$dir/parallel.log" 2>&1 {WINE_SESSION_LOCK_FD}>&-
  parallel[$entry]=$(elapsed "$start" "$(now)")
  made=$(find "$dir/in" -name '*.mp3' | wc -l)
  [ "$made" -eq "$count" ] || { grep '^bench_parallel' "$dir/parallel.log" >&2; echo "bench: parallel baseline made $made of $count files" >&2; exit 1; }
  bench_remove_mp3s "$dir"

  limit=$(awk -v b="${serial[$entry]}" 'BEGIN { printf "%d", b * 10 + 60 }')
  quillet=$(bench_run_quillet "$dir" "$limit" "$dir/quillet-auto.log") || exit 1

  printf '%-12s %12.2f %12.2f %12.2f %10.3f %10.3f\n' "${count}x${seconds}s" "${serial[$entry]}" "${parallel[$entry]}" \
    "$quillet" "$(awk -v q="$quillet" -v b="${serial[$entry]}" 'BEGIN { printf "%.3f", q / b }')" \
    "$(awk -v q="$quillet" -v p="${parallel[$entry]}" 'BEGIN { printf "%.3f", q / p }')"
done

# ---- the console program: the same batches without a window ----------------------
echo
echo "Console program quilletc (the same settings), \"-j 1\" and \"-j auto\""
printf '%-12s %10s %10s %10s %12s %12s %10s\n' case "serial s" "-j 1 s" "/serial" "parallel s" "-j auto s" "/parallel"
for entry in "${cases[@]}"; do
  count=${entry%%:*}
  seconds=${entry##*:}
  dir="$bench/${count}x${seconds}s"
  [ "$count" -gt 1 ] || continue
  one=$(bench_run_quilletc "$dir" "$dir/quilletc-1.log" -j 1) || exit 1
  auto=$(bench_run_quilletc "$dir" "$dir/quilletc-auto.log" -j auto) || exit 1
  bench_remove_mp3s "$dir"
  printf '%-12s %10.2f %10.2f %10.3f %12.2f %12.2f %10.3f\n' "${count}x${seconds}s" "${serial[$entry]}" "$one" \
    "$(awk -v q="$one" -v b="${serial[$entry]}" 'BEGIN { printf "%.3f", q / b }')" "${parallel[$entry]}" "$auto" \
    "$(awk -v q="$auto" -v p="${parallel[$entry]}" 'BEGIN { printf "%.3f", q / p }')"
done

# ---- the staying encoder: two jobs at once ----------------------------------------
# quillet's own LAME stays for the batch, one serve process per slot; a copy
# of it outside quillet's folder is started once per job (as any other
# encoder is), which is what every job cost before. Native lame two at a
# time is the reference. Each batch runs three times; the medians are shown.
# Targets with two processors (run the script as taskset -c 2,3 ...): 2-s
# files at most 0.75 times one per job and 1.3 times native two at a time;
# 30-s files no slower than one per job.
setting Parallel 2
one_shot="$bench/one-shot-lame"
mkdir -p "$one_shot"
cp "$bin/lame.exe" "$one_shot/lame.exe"
median3() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
echo
echo "Staying encoder, two jobs at once (medians of 3)"
printf '%-12s %12s %12s %12s %12s %10s\n' case "native -P2 s" "per job s" "staying s" "/per job" "/native"
for entry in "${cases[@]}"; do
  count=${entry%%:*}
  seconds=${entry##*:}
  dir="$bench/${count}x${seconds}s"
  [ "$count" -gt 1 ] || continue
  natives=() per_job=() staying=()
  for run in 1 2 3; do
    bench_remove_mp3s "$dir"
    start=$(now)
    printf '%s\0' "$dir"/in/*.wav | xargs -0 -P 2 -n 1 sh -c 'lame --quiet -b 128 -m s "$1" "${1%.wav}.mp3"' sh
    natives+=("$(elapsed "$start" "$(now)")")
    limit=$(awk -v b="${serial[$entry]}" 'BEGIN { printf "%d", b * 10 + 60 }')
    setting LamePath "$(win "$one_shot/lame.exe")"
    per_job+=("$(bench_run_quillet "$dir" "$limit" "$dir/quillet-per-job.log")") || exit 1
    setting LamePath "$lame_exe"
    staying+=("$(bench_run_quillet "$dir" "$limit" "$dir/quillet-staying.log")") || exit 1
  done
  bench_remove_mp3s "$dir"
  native=$(median3 "${natives[@]}")
  job=$(median3 "${per_job[@]}")
  stay=$(median3 "${staying[@]}")
  printf '%-12s %12.2f %12.2f %12.2f %12.3f %10.3f\n' "${count}x${seconds}s" "$native" "$job" "$stay" \
    "$(ratio "$stay" "$job")" "$(ratio "$stay" "$native")"
done
