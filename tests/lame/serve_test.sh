#!/usr/bin/env bash
# lame.exe --serve encodes job after job in one process, each job's MP3 byte
# for byte the MP3 of a one-shot run of the same arguments, whatever jobs ran
# before it: a table of quillet's kinds of command lines over WAV and AIFF
# files (16 and 24 bits, mono, resampled rates, free parameters), each
# encoded once one-shot and once in a single serve process, in a mixed
# order. Failing jobs (a bad option, a missing input, a refused "-", a handle
# that is not one) fail alone, with their message, and the job after each
# is still identical to its one-shot run.
#
# Jobs fed by pipe handles ("*N"): serve_pipe_jobs.c, built here with
# mingw-w64, starts a serve process as a program does and puts a pipe's read
# end into it for each such job; each MP3 equals a one-shot run that reads
# the same bytes on its standard input ("-"), a cut stream too, and a job
# that fails closes its handle (the writer is not left waiting).
#
#   tests/lame/serve_test.sh BIN_DIR WORK_DIR
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BIN_DIR WORK_DIR" >&2
  exit 2
fi
tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin_dir=$(realpath "$1")
mkdir -p "$2"
work=$(realpath "$2")
lame_exe="$bin_dir/lame.exe"
[ -f "$lame_exe" ] || { echo "FAIL: no $lame_exe" >&2; exit 1; }

rm -rf "$work/files"
mkdir -p "$work/files"
cd "$work/files"
# name: SoX's output options and its synth effect, as in same_as_debian_test.sh.
fixtures=(
  "cd.wav|-r 44100 -c 2 -b 16|synth 3 sine 440 pinknoise vol 0.5"
  "mono48.wav|-r 48000 -c 1 -b 16|synth 2 sine 1000 whitenoise vol 0.3"
  "low22.wav|-r 22050 -c 2 -b 16|synth 2 square 220 brownnoise vol 0.4"
  "deep.wav|-r 44100 -c 2 -b 24|synth 2 sine 440 pinknoise vol 0.5"
  "deep.aiff|-r 96000 -c 2 -b 24|synth 2 sine 440 pinknoise vol 0.5"
  "phone8.wav|-r 8000 -c 1 -b 16|synth 2 sine 300 vol 0.6"
)
for entry in "${fixtures[@]}"; do
  IFS='|' read -r name format effect <<<"$entry"
  # shellcheck disable=SC2086
  sox -D -n --comment "" $format "$name" $effect 2>/dev/null || { echo "FAIL: sox $name" >&2; exit 1; }
done
# A WAV file whose data ends before its header says.
head -c 100000 cd.wav >cut.wav
# A name outside every code page: the job lines are UTF-8.
cp mono48.wav "été ☃.wav"

. "$tests_dir/wine_session.sh"
trap wine_session_stop EXIT
wine_session_start "${WINEPREFIX:-$work/wineprefix}" || exit 1
win() { local path="Z:$1"; printf '%s' "${path//\//\\}"; }
# An MP3 source: an MP3 input job leaves the reader set for MP3 in a front end
# that is not reset, and the WAV job after it would fail.
wine "$lame_exe" --quiet -b 192 "$(win "$work/files/cd.wav")" "$(win "$work/files/source.mp3")" \
  </dev/null >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&- || { echo "FAIL: lame.exe source.mp3" >&2; exit 1; }

# The switches as quillet writes them on a command line (Windows quoting);
# bash splits the same texts the same way here (eval), for the one-shot runs.
switch_sets=(
  '-b 128 -m s'
  '-b 192 -m j -h'
  '-b 320 -m f -p -o -c'
  '-b 64 -m m'
  '-b 128 -m j -v -V 2 -t'
  '-b 32 -m s -k -d -f'
  '-b 160 -m j -v -V 6'
  '-b 128 -m j -v -V 0 -t --noreplaygain'
  '-b 256 -m j -q 2'
  '-b 112 -m j --resample 32'
  '-b 128 -m j -q 7 --tt "A title, two words" --ta "An artist" --ty 1999'
  '-b 96 -m m --tt "say \"hi\"" --lowpass 12'
)
jobs=()   # "input|switches|output"
n=0
for entry in "${fixtures[@]}"; do
  name=${entry%%|*}
  for switches in "${switch_sets[@]}"; do
    n=$((n + 1))
    # Not every pairing: each fixture with half of the sets, all sets covered.
    [ $(((n + ${#name}) % 2)) -eq 0 ] || continue
    jobs+=("$name|$switches|$n.mp3")
  done
done
jobs+=("cut.wav|-b 128 -m j|cut.mp3")
jobs+=("source.mp3|--mp3input -b 96 -m j|again.mp3" "source.mp3|-b 64 -m m -v -V 4|again-vbr.mp3")
jobs+=("été ☃.wav|-b 96 -m m --tt \"Noël ☃\"|ünï ☃.mp3")
# Quotes that bash would split otherwise: "" within quotes is a quote, and
# backslashes count only before a quote. Their one-shot arguments are given
# as Windows splits the text (Wine's C runtime splits it so too).
jobs+=('cd.wav|-b 128 -m j --tt "a ""quoted"" title" --ta back\slash\\ --tl "\\\"x\\\"" |quotes.mp3')
declare -A one_shot_args=([quotes.mp3]='-b 128 -m j --tt '"'"'a "quoted" title'"'"' --ta '"'"'back\slash\\'"'"' --tl '"'"'\"x\"'"'"'')
# A mixed order, the same on every run.
mapfile -t jobs < <(printf '%s\n' "${jobs[@]}" | shuf --random-source=<(yes))

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# One-shot runs.
declare -A one_shot_code
for job in "${jobs[@]}"; do
  IFS='|' read -r input switches output <<<"$job"
  eval "args=(${one_shot_args[$output]:-$switches})"
  wine "$lame_exe" "${args[@]}" "$(win "$work/files/$input")" "$(win "$work/files/one-$output")" \
    </dev/null >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
  one_shot_code[$output]=$?
done

# The serve process's lines: the table, with the failing jobs among them,
# each followed by a table job. expected[i]: the output file to compare, or
# "fail:TEXT" for a job that must fail with TEXT in its message.
lines=() expected=()
add_job() {
  local input switches output
  IFS='|' read -r input switches output <<<"$1"
  lines+=("$switches \"$(win "$work/files/$input")\" \"$(win "$work/files/serve-$output")\"")
  expected+=("$output")
}
failing_jobs=(
  "--no-such-option -b 128 \"$(win "$work/files/cd.wav")\" \"$(win "$work/files/bad.mp3")\"|unrecognized option --no-such-option"
  "-b 128 \"$(win "$work/files/missing.wav")\" \"$(win "$work/files/missing.mp3")\"|Can't init infile"
  "-b 128 - \"$(win "$work/files/dash.mp3")\"|\"-\" is refused"
  "-b 128 *999999 \"$(win "$work/files/handle.mp3")\"|Can't read the handle *999999"
)
i=0
for job in "${jobs[@]}"; do
  if [ $((i % 8)) -eq 3 ] && [ $((i / 8)) -lt ${#failing_jobs[@]} ]; then
    failing=${failing_jobs[$((i / 8))]}
    lines+=("${failing%%|*}")
    expected+=("fail:${failing#*|}")
  fi
  add_job "$job"
  i=$((i + 1))
done

printf '%s\r\n' "${lines[@]}" >jobs.txt
wine "$lame_exe" --serve <jobs.txt >answers.txt 2>serve-stderr.txt {WINE_SESSION_LOCK_FD}>&-
serve_code=$?
[ "$serve_code" -eq 0 ] || fail "the serve process ended with $serve_code"
# Every answer line is of a known kind.
if grep -qv '^[~!=]' answers.txt; then
  fail "answer lines of no kind: $(grep -v '^[~!=]' answers.txt | head -n 3)"
fi
grep -q '^~.*/.*%' answers.txt || fail "no frame counter among the answers"
! grep -q $'\r' answers.txt || fail "answer lines end in a carriage return"
grep -q '^~Encoding .*été ☃\.wav$' answers.txt || fail "file names in the answers are not UTF-8"
mapfile -t ends < <(grep '^=' answers.txt)
[ "${#ends[@]}" -eq "${#lines[@]}" ] || fail "${#lines[@]} jobs but ${#ends[@]} end lines"

identical=0
for ((k = 0; k < ${#lines[@]}; k++)); do
  end=${ends[$k]:-}
  code=${end%%$'\t'*}
  code=${code#=}
  message=${end#*$'\t'}
  want=${expected[$k]}
  if [ "${want%%:*}" = fail ]; then
    text=${want#fail:}
    if [ "$code" = 0 ] || [[ "$message" != *"$text"* ]]; then
      fail "job $((k + 1)) (${lines[$k]}) should fail with \"$text\": got \"$end\""
    else
      echo "ok: job $((k + 1)) fails alone: $message"
    fi
  elif [ "$code" != "${one_shot_code[$want]}" ]; then
    fail "job $((k + 1)) (${lines[$k]}): code $code, one-shot ${one_shot_code[$want]} ($message)"
  elif ! cmp -s "one-$want" "serve-$want"; then
    fail "job $((k + 1)) (${lines[$k]}): sizes $(stat -c %s "one-$want" 2>/dev/null) and $(stat -c %s "serve-$want" 2>/dev/null)"
  else
    identical=$((identical + 1))
  fi
done
[ ! -e missing.mp3 ] || fail "the job with a missing input wrote an output"

# Pipe handles.
x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -o "$work/serve_pipe_jobs.exe" "$tests_dir/lame/serve_pipe_jobs.c" ||
  { echo "FAIL: can't build serve_pipe_jobs.exe" >&2; exit 1; }
# "source|switches|output": the bytes the pipe carries (N:file for the first
# N), the job's switches, its output, compared with a one-shot run reading
# the same bytes as "-"; an output "fail:TEXT" is a job that must fail.
pipe_jobs=(
  "cd.wav|-b 128 -m j|pipe-cd.mp3"
  "--no-such-option -b 128|fail:unrecognized option --no-such-option"
  "deep.wav|-b 128 -m j -v -V 2 -t|pipe-deep.mp3"
  "100000:cd.wav|-b 192 -m s|pipe-cut.mp3"
  "cd.wav|-b 128|fail:Serve mode needs an output file"
  "source.mp3|--mp3input -b 96 -m j|pipe-again.mp3"
  "mono48.wav|-b 64 -m m --resample 32|pipe-mono.mp3"
)
: >pipe-jobs.txt
pipe_outputs=()
for job in "${pipe_jobs[@]}"; do
  IFS='|' read -r source switches output <<<"$job"
  if [ "${source:0:2}" = -- ]; then  # a failing job, fed with the CD file
    output=$switches switches=$source source=cd.wav
  fi
  file=${source#*:}
  if [ "$file" != "$source" ]; then
    head -c "${source%%:*}" "$file" >"one-$output.in"
    source="${source%%:*}:$(win "$work/files/$file")"
  else
    cp "$file" "one-$output.in"
    source=$(win "$work/files/$file")
  fi
  if [ "${output%%:*}" = fail ]; then
    printf '%s\t%s *H\r\n' "$source" "$switches" >>pipe-jobs.txt
  else
    printf '%s\t%s *H "%s"\r\n' "$source" "$switches" "$(win "$work/files/serve-$output")" >>pipe-jobs.txt
    # shellcheck disable=SC2086
    wine "$lame_exe" $switches - "$(win "$work/files/one-$output")" \
      <"one-$output.in" >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
    one_shot_code[$output]=$?
  fi
  pipe_outputs+=("$output")
done
timeout 300 wine "$work/serve_pipe_jobs.exe" "$(win "$lame_exe")" "$(win "$work/files/pipe-jobs.txt")" \
  </dev/null >pipe-answers.txt 2>pipe-stderr.txt {WINE_SESSION_LOCK_FD}>&-
serve_code=$?
[ "$serve_code" -eq 0 ] || fail "the serve process fed by pipes ended with $serve_code"
mapfile -t ends < <(grep '^=' pipe-answers.txt)
[ "${#ends[@]}" -eq "${#pipe_outputs[@]}" ] || fail "${#pipe_outputs[@]} pipe jobs but ${#ends[@]} end lines"
pipe_identical=0
for ((k = 0; k < ${#pipe_outputs[@]}; k++)); do
  end=${ends[$k]:-}
  code=${end%%$'\t'*}
  code=${code#=}
  want=${pipe_outputs[$k]}
  if [ "${want%%:*}" = fail ]; then
    if [ "$code" = 0 ] || [[ "${end#*$'\t'}" != *"${want#fail:}"* ]]; then
      fail "pipe job $((k + 1)) should fail with \"${want#fail:}\": got \"$end\""
    else
      echo "ok: pipe job $((k + 1)) fails alone: ${end#*$'\t'}"
    fi
  elif [ "$code" != "${one_shot_code[$want]}" ]; then
    fail "pipe job $((k + 1)) ($want): code $code, one-shot ${one_shot_code[$want]}"
  elif ! cmp -s "one-$want" "serve-$want"; then
    fail "pipe job $((k + 1)) ($want): sizes $(stat -c %s "one-$want" 2>/dev/null) and $(stat -c %s "serve-$want" 2>/dev/null)"
  else
    echo "ok: pipe job $((k + 1)) ($want, $(stat -c %s "serve-$want") bytes) identical"
    pipe_identical=$((pipe_identical + 1))
  fi
done

echo "${#lines[@]} jobs in one serve process, $identical identical to their one-shot runs;" \
  "${#pipe_outputs[@]} jobs fed by pipes, $pipe_identical identical; $failures failed"
[ "$failures" -eq 0 ]
