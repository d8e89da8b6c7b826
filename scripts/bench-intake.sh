#!/usr/bin/env bash
# Intake benchmark: how fast quillet queues a large folder, against the plain
# work of walking that folder and reading every file's header.
#
#   [OUTPUT_PATTERN=PATTERN] [SOURCE_FORMAT=m4a] bash scripts/bench-intake.sh [COUNT ...]     (default: 10000 30000)
#
# For each count it generates that many small WAV files once (build/bench/),
# or with SOURCE_FORMAT=m4a as many tagged M4A files of AAC (one made by
# ffmpeg, copied under each name), then under Wine:
#   1. walk_baseline.exe walks the folder and reads the first 64 bytes of each file;
#   2. quillet.exe is started and sent the folder's DDE macro, timed until it
#      was carried out; the list must then hold every file; the program's
#      resident memory before and after gives the memory per queued job;
#   3. the main window, built inside intake_bench.exe, queues the folder and
#      times the queue operations on the full list through the window's
#      handlers (the six sorts, select all, one drag step with every row
#      selected, select all + Cut + Paste, recount, Reset after a batch,
#      remove completed with half of the jobs completed, remove all), and the
#      last 1000 files once more with one macro per file, as a second start
#      with many file arguments sends them, against one folder macro for as
#      many files; then, with "Job save" on, what keeping the recovery file
#      costs: one snapshot of the full list and the record appended at a
#      job's end.
# With OUTPUT_PATTERN=PATTERN in front, "Output names" is set to it for the
# program and the window (else it is removed), and the window also times the
# decision of every job's MP3 that a batch's start makes with a pattern, and
# Encode's check before it that the pattern can name every queued job.
# Targets: intake at most 2 x the baseline, at most 1 KB per job, each queue
# operation at most 0.2 s, the one-file macros at most 2 x the folder macro.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 30000)

bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null

bin=$PWD/build/bin
. tests/wine_session.sh
trap wine_session_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
wine_session_start "$PWD/build/wineprefix" || exit 1
# The pattern is set for this run only: the prefix is the tests' own.
quillet_key='HKCU\Software\Kelvarin\Quillet'
no_pattern() { wine reg delete "$quillet_key" /v OutputPattern /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&- || true; }
no_pattern
if [ -n "${OUTPUT_PATTERN:-}" ]; then
  trap 'no_pattern; wine_session_stop' EXIT
  wine reg add "$quillet_key" /v OutputPattern /t REG_SZ /d "$OUTPUT_PATTERN" /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
fi

windows_path() { echo "Z:$1" | tr / '\\'; }
run() { wine "$@" {WINE_SESSION_LOCK_FD}>&- | tr -d '\r'; }
field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" <<<"$2"; }

failed=0
for count in "${counts[@]}"; do
  folder=$PWD/build/bench/files$count
  [ "${SOURCE_FORMAT:-wav}" = m4a ] && folder=$PWD/build/bench/m4a$count
  if [ ! -f "$folder.ready" ]; then
    rm -rf "$folder"
    mkdir -p "$(dirname "$folder")"
    if [ "${SOURCE_FORMAT:-wav}" = m4a ]; then
      mkdir -p "$folder"
      ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=1" -ac 2 -c:a aac -b:a 128k \
        -metadata title=Title -metadata artist=Artist -metadata album=Album -metadata track=1/10 "$folder/one.m4a"
      python3 - "$folder" "$count" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
data = open(os.path.join(folder, "one.m4a"), "rb").read()
os.remove(os.path.join(folder, "one.m4a"))
for i in range(count):
    with open(os.path.join(folder, "file%05d.m4a" % i), "wb") as f:
        f.write(data)
PY
    else
      run "$bin/intake_bench.exe" generate "$(windows_path "$folder")" "$count"
    fi
    touch "$folder.ready"
  fi
  # The first walk only brings the files into the system's cache.
  run "$bin/walk_baseline.exe" "$(windows_path "$folder")" >/dev/null
  baseline=$(run "$bin/walk_baseline.exe" "$(windows_path "$folder")")
  program=$(run "$bin/intake_bench.exe" program "$(windows_path "$bin/quillet.exe")" \
                "$(windows_path "$folder")" "$count") || failed=1
  queue=$(run "$bin/intake_bench.exe" queue "$(windows_path "$folder")" "$count") || failed=1

  baseline_ms=$(field ms "$baseline")
  program_ms=$(field ms "$program")
  echo "== $count files"
  echo "baseline walk:   $baseline"
  echo "quillet intake:  $program"
  echo "queue (in-process): $queue"
  awk -v b="$baseline_ms" -v p="$program_ms" -v m="$(field bytes_per_job "$program")" -v n="$count" 'BEGIN {
    printf "intake %.2f s, baseline %.2f s, ratio %.2f (target <= 2); %.0f bytes per job (target <= 1024); %.3f ms per file\n",
           p / 1000, b / 1000, (b > 0 ? p / b : 0), m, p / n }'
  awk -v q="$queue" 'BEGIN {
    n = split("sort_name_up sort_name_down sort_path_up sort_path_down sort_space_up sort_space_down drag_all drag_all_but_last cut_paste reset remove_completed remove_all", names, " ")
    worst = 0; which = ""
    for (i = 1; i <= n; ++i) {
      if (match(q, names[i] "_ms=[0-9.]+")) { v = substr(q, RSTART + length(names[i]) + 4, RLENGTH - length(names[i]) - 4) + 0
        if (v > worst) { worst = v; which = names[i] } }
    }
    printf "queue operations: slowest %s %.0f ms (target <= 200)\n", which, worst }'
  echo "outputs decided at a batch's start (\"Output names\": ${OUTPUT_PATTERN:-none}): $(field decide_ms "$queue") ms"
  echo "Encode's check that the pattern names every job: $(field naming_check_ms "$queue") ms"
  awk -v o="$(field one_file_macros_ms "$queue")" -v f="$(field folder_macro_ms "$queue")" 'BEGIN {
    printf "1000 one-file macros %.0f ms, one folder macro of as many files %.0f ms, ratio %.2f (target <= 2)\n",
           o, f, (f > 0 ? o / f : 0) }'
  # "Job save": a snapshot is written at most once per gap (200 times its own
  # cost, at least 2 s), and a job's end appends one line to the record.
  awk -v s="$(field recovery_save_ms "$queue")" -v g="$(field recovery_gap_ms "$queue")" \
      -v a="$(field finished_append_ms "$queue")" -v i="$(field intake_ms "$queue")" 'BEGIN {
    printf "job save: snapshot of the full list %.0f ms (%.2f %% of the intake; then at most every %.1f s, %.2f %%); %.3f ms per job end\n",
           s, (i > 0 ? 100 * s / i : 0), g / 1000, (g > 0 ? 100 * s / g : 0), a }'
done
exit $failed
