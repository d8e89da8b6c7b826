# The benchmarks' common set-up, sourced by scripts/bench-*.sh from the
# repository's top folder with $root set:
#
#   . scripts/bench-session.sh
#   bench_session_start     # display, window manager, Wine session, quillet's settings
#
# The program is measured as on a desktop, where a window manager runs:
# without one, Wine waits about two seconds for every closing window's
# withdrawal that nobody confirms, a cost no user sees. So without a display of
# its own the benchmark starts Xvfb with twm. The Wine prefix is one of its
# own (build/wineprefix-encode): the settings below never reach the tests'.
# The session keeps Wine's desktop up for the whole benchmark (a hidden
# window, see tests/wine_session.sh), as a desktop always is on Windows: else
# a run that starts while the last one's desktop closes waits seconds for it.

. tests/wine_session.sh

bench_wm_pids=()
bench_session_stop() {
  wine_session_stop
  [ ${#bench_wm_pids[@]} -eq 0 ] || kill "${bench_wm_pids[@]}" 2>/dev/null || true
}

# Wine shows the Unix root as drive Z:.
win() { local path="Z:$1"; printf '%s' "${path//\//\\}"; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

quillet_key='HKCU\SOFTWARE\Kelvarin\Quillet'
setting() { wine reg add "$quillet_key" /v "$1" /t REG_SZ /d "$2" /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-; }

bench_session_start() {
  trap bench_session_stop EXIT
  if [ -z "${DISPLAY:-}" ]; then
    rm -f "$root/build/bench-display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$root/build/bench-display" </dev/null >/dev/null 2>&1 &
    bench_wm_pids+=($!)
    for ((tries = 0; tries < 100; tries++)); do [ -s "$root/build/bench-display" ] && break; sleep 0.1; done
    export DISPLAY=":$(tr -d '[:space:]' <"$root/build/bench-display")"
    # Windows are placed at once instead of by the user's click.
    printf 'RandomPlacement\nNoGrabServer\n' >"$root/build/bench-twmrc"
    twm -f "$root/build/bench-twmrc" </dev/null >/dev/null 2>&1 &
    bench_wm_pids+=($!)
  fi
  wine_session_start "$root/build/wineprefix-encode"

  # quillet's defaults (128 kbps, no VBR, no target folder, no other
  # parameters), the lame.exe beside it, the batch begun on enqueue, the
  # program closing itself at the end, and no saved job list left behind.
  setting LamePath "$(win "$root/build/bin/lame.exe")"
  setting Autostart 1
  setting Close 1
  setting Shutdown 0
  setting Savelist 0
  setting Bitrate 128
  setting Stereo 0
  setting VBR 0
  setting Output ""
  setting Other ""
  setting OffSpace 0
  setting OffOverwrite 0
  setting Parallel 1
  # OUTPUT_PATTERN="%artist%\%album%\%title%" in front: the batches with "Output names" set.
  setting OutputPattern "${OUTPUT_PATTERN:-}"
}

# Makes COUNT generated WAV files of SECONDS each (CD quality, a tone of its
# own each) in FOLDER/in.
bench_make_files() {
  local folder=$1 count=$2 seconds=$3
  rm -rf "$folder"
  mkdir -p "$folder/in"
  for ((i = 1; i <= count; i++)); do
    sox -n -r 44100 -c 2 -b 16 "$folder/in/$(printf 'f%03d' "$i").wav" synth "$seconds" sine $((200 + i)) vol 0.5
  done
}

# Removes the MP3 files below FOLDER/in, also those an "Output names" pattern
# put into folders of their own (a folder walk would take them as sources).
bench_remove_mp3s() {
  find "$1/in" -name '*.mp3' -delete
  find "$1/in" -mindepth 1 -type d -empty -delete
}

# Runs quillet on FOLDER/in until it closes itself at the batch's end, within
# LIMIT seconds; prints the wall time. Fails unless every WAV or FLAC source
# got its MP3.
bench_run_quillet() {
  local folder=$1 limit=$2 log=$3 start made count
  count=$(find "$folder/in" -name '*.wav' -o -name '*.flac' | wc -l)
  bench_remove_mp3s "$folder"
  start=$(now)
  if ! timeout "$limit" wine "$root/build/bin/quillet.exe" "$(win "$folder/in")" >"$log" 2>&1 {WINE_SESSION_LOCK_FD}>&-; then
    echo "bench: quillet did not finish the batch by itself within $limit s (are its settings read? see $log)" >&2
    return 1
  fi
  elapsed "$start" "$(now)"
  made=$(find "$folder/in" -name '*.mp3' -size +0 | wc -l)
  [ "$made" -eq "$count" ] || { echo "bench: quillet made $made of $count files" >&2; return 1; }
}

# Runs the console program quilletc with the given options on FOLDER/in (the
# same saved settings as quillet); prints the wall time. Fails unless it ends
# with exit code 0 and every WAV file got its MP3.
bench_run_quilletc() {
  local folder=$1 log=$2 start made count
  shift 2
  count=$(find "$folder/in" -name '*.wav' | wc -l)
  bench_remove_mp3s "$folder"
  start=$(now)
  if ! timeout 900 wine "$root/build/bin/quilletc.exe" "$@" "$(win "$folder/in")" >"$log" 2>&1 {WINE_SESSION_LOCK_FD}>&-; then
    echo "bench: quilletc failed (see $log)" >&2
    return 1
  fi
  elapsed "$start" "$(now)"
  made=$(find "$folder/in" -name '*.mp3' -size +0 | wc -l)
  [ "$made" -eq "$count" ] || { echo "bench: quilletc made $made of $count files" >&2; return 1; }
}
