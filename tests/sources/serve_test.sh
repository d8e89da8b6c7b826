#!/usr/bin/env bash
# sourcedec.exe --serve, the decoder that the programs keep for a batch: one
# process gets a list of jobs on its standard input (sources made here by
# Debian's tools, broken ones between good ones, a request it cannot read, a
# name in Cyrillic and Japanese), answers each with one line, and ends at
# the end of its input with exit code 0. Each job's WAV file is the one-shot
# decoder's byte for byte, each broken source gets the one-shot's exit code
# and an error line naming it, leaves no output, and the jobs after it are
# done as well. A job's "stereo" field mixes more than two channels down as
# the one-shot decoder's --stereo does.
#
#   tests/sources/serve_test.sh WORK_DIR BIN_DIR
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../script_start.sh" "$@"
decoder="$bin_dir/sourcedec.exe"
[ -f "$decoder" ] || { echo "FAIL: no $decoder" >&2; exit 1; }
needs_tools sox flac oggenc opusenc lame python3

rm -rf "$work/files"
mkdir -p "$work/files"
cd "$work/files" || exit 1
sox -n -r 44100 -c 2 -b 16 cd.wav synth 3 sine 440 vol 0.5
flac -s -f cd.wav -o cd.flac
oggenc -Q cd.wav -o cd.ogg
opusenc --quiet cd.wav cd.opus
lame --quiet -b 128 cd.wav cbr.mp3
cp cd.flac "Пример 日本語.flac"
head -c $(($(stat -c %s cd.flac) * 2 / 3)) cd.flac >cut.flac
python3 -c 'import sys; d = bytearray(open(sys.argv[1], "rb").read()); d[len(d) // 2] ^= 0xFF; open(sys.argv[2], "wb").write(d)' cd.flac flipped.flac
echo "This is a text file, not FLAC at all." >text.flac

. "$tests_dir/wine_session.sh"
trap wine_session_stop EXIT
wine_session_start "${WINEPREFIX:-$work/wineprefix}" || exit 1
win() { local path="Z:$1"; printf '%s' "${path//\//\\}"; }

failures=0
cases=0
pass() { cases=$((cases + 1)); echo "ok:   $*"; }
fail() { cases=$((cases + 1)); failures=$((failures + 1)); echo "FAIL: $*"; }

# The one-shot decoder's files to compare with.
for source in cd.flac cd.ogg cd.opus cbr.mp3; do
  wine "$decoder" "$(win "$work/files/$source")" "$(win "$work/files/$source.once.wav")" \
    </dev/null 2>/dev/null {WINE_SESSION_LOCK_FD}>&- || fail "$source: the one-shot decoder failed"
done

# source | output | expected exit code   (one request a line, in this order)
jobs=(
  "cd.flac|cd.flac.wav|0"
  "cut.flac|cut.flac.wav|4"
  "cd.ogg|cd.ogg.wav|0"
  "flipped.flac|flipped.flac.wav|3"
  "cd.opus|cd.opus.wav|0"
  "text.flac|text.flac.wav|2"
  "cbr.mp3|cbr.mp3.wav|0"
  "Пример 日本語.flac|Вывод 出力.wav|0"
  "cd.flac|cd.flac|1"
)
: >requests.txt
for entry in "${jobs[@]}"; do
  IFS='|' read -r source output expected <<<"$entry"
  printf '%s\t%s\n' "$(win "$work/files/$source")" "$(win "$work/files/$output")" >>requests.txt
done
# A line without its output, between the jobs: answered with 1, the next job is done.
sed -i '7i no output on this line' requests.txt

timeout 120 wine "$decoder" --serve <requests.txt >answers.txt 2>serve.err {WINE_SESSION_LOCK_FD}>&-
code=$?
if [ "$code" -eq 0 ]; then
  pass "the end of the requests ends it with exit code 0"
else
  fail "exit code $code at the end of the requests ($(cat serve.err))"
fi
expected_lines=$((${#jobs[@]} + 1))
if [ "$(wc -l <answers.txt)" -eq "$expected_lines" ]; then
  pass "one answer for each of the $expected_lines requests"
else
  fail "$(wc -l <answers.txt) answers for $expected_lines requests: $(cat answers.txt)"
fi

mapfile -t answers <answers.txt
# The unreadable request was the seventh line.
bad=${answers[6]}
if [[ $bad == $'1\tsourcedec: a request is SOURCE <tab> OUTPUT'* ]]; then
  pass "a request without its output: \"$bad\""
else
  fail "a request without its output got \"$bad\""
fi
answers=("${answers[@]:0:6}" "${answers[@]:7}")

for index in "${!jobs[@]}"; do
  IFS='|' read -r source output expected <<<"${jobs[$index]}"
  answer=${answers[$index]:-}
  code=${answer%%$'\t'*}
  message=${answer#*$'\t'}
  if [ "$code" != "$expected" ]; then
    fail "$source: answered \"$answer\", expected code $expected"
  elif [ "$expected" -eq 0 ]; then
    reference=$source
    [ "$source" = "Пример 日本語.flac" ] && reference=cd.flac
    if [ -n "$message" ]; then
      fail "$source: done with a message \"$message\""
    elif cmp -s "$output" "$reference.once.wav"; then
      pass "$source: the one-shot decoder's WAV byte for byte"
    else
      fail "$source: other bytes than the one-shot decoder's"
    fi
  elif [ "$expected" -eq 1 ]; then
    if cmp -s cd.flac "Пример 日本語.flac"; then pass "an output that is the source: code 1, the source kept"
    else fail "an output that is the source: the source changed"; fi
  elif [[ $message != "sourcedec: Z:\\"*"\\$source: "* ]]; then
    fail "$source: the answer does not name it: \"$message\""
  elif [ -e "$output" ]; then
    fail "$source: the output of a failed decode was left behind"
  else
    pass "$source: code $code, \"$message\""
  fi
done

# A job's "stereo" field mixes more than two channels down, as the one-shot
# decoder's --stereo; without it they stay; any other field is refused.
sox -V1 -n -r 48000 -c 6 -b 16 six.wav synth 1 sine 440 sine 550 sine 660 sine 80 sine 880 sine 990 vol 0.5
flac -s -f six.wav -o six.flac 2>/dev/null
wine "$decoder" --stereo "$(win "$work/files/six.flac")" "$(win "$work/files/six.stereo.once.wav")" \
  </dev/null 2>/dev/null {WINE_SESSION_LOCK_FD}>&- || fail "six.flac: the one-shot decoder failed with --stereo"
wine "$decoder" "$(win "$work/files/six.flac")" "$(win "$work/files/six.once.wav")" \
  </dev/null 2>/dev/null {WINE_SESSION_LOCK_FD}>&- || fail "six.flac: the one-shot decoder failed"
{
  printf '%s\t%s\tstereo\n' "$(win "$work/files/six.flac")" "$(win "$work/files/six.stereo.wav")"
  printf '%s\t%s\n' "$(win "$work/files/six.flac")" "$(win "$work/files/six.wav.out")"
  printf '%s\t%s\tmono\n' "$(win "$work/files/six.flac")" "$(win "$work/files/six.mono.wav")"
} >stereo-requests.txt
timeout 120 wine "$decoder" --serve <stereo-requests.txt >stereo-answers.txt 2>/dev/null {WINE_SESSION_LOCK_FD}>&-
mapfile -t answers <stereo-answers.txt
if [ "${answers[0]:-}" = $'0\t' ] && cmp -s six.stereo.wav six.stereo.once.wav; then
  pass "a job with \"stereo\": the one-shot --stereo WAV byte for byte"
else
  fail "a job with \"stereo\": answered \"${answers[0]:-}\", or other bytes than the one-shot --stereo WAV"
fi
if [ "${answers[1]:-}" = $'0\t' ] && cmp -s six.wav.out six.once.wav; then
  pass "a job without it keeps the six channels"
else
  fail "a job without \"stereo\": answered \"${answers[1]:-}\", or other bytes than the one-shot WAV"
fi
if [[ ${answers[2]:-} == $'1\tsourcedec: a request is SOURCE <tab> OUTPUT [<tab> stereo | 16 | salvage ...]' ]] &&
  [ ! -e six.mono.wav ]; then
  pass "an unknown field: \"${answers[2]}\""
else
  fail "an unknown field got \"${answers[2]:-}\""
fi

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
