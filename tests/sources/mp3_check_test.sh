#!/usr/bin/env bash
# The check of each MP3 and its ReplayGain values, end to end: sources made
# here by Debian's tools (SoX, flac, opusenc, lame; WAV, FLAC, Opus and MP3,
# resampled ones among them), queued in one batch of quilletc.exe under Wine
# with --verify and --replaygain album. Every job completes. The ReplayGain
# frames, read back by mutagen, are compared with loudgain on copies of the
# same MP3s: each track gain within 0.05 dB of loudgain's, each peak at most
# loudgain's true peak (within 0.0001: its decoder and libmpg123 round each
# sample a little differently), the album gain within 0.05 dB of loudgain -a on the
# album's members; the texts have their exact form; a silent track has no
# frames (nor one shorter than a gating block); the source's own ReplayGain and RVA2 frames are not carried; LAME's
# own gain field is left empty. A second run under a German locale writes
# the same texts. Last, sourcedec's check request on its own: for a source it
# has not decoded, a request it cannot read, a length that is not the MP3's;
# and its follow of an MP3 as lame.exe writes it, answered as the check of the
# finished file is.
#
#   tests/sources/mp3_check_test.sh WORK_DIR BIN_DIR
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../script_start.sh" "$@"
needs_programs quilletc.exe lame.exe sourcedec.exe
needs_tools sox soxi flac opusenc lame loudgain python3
needs_mutagen

rm -rf "$work/files" "$work/loudgain" "$work/discs"
mkdir -p "$work/files/album" "$work/loudgain"
cd "$work/files" || exit 1
make_wav() {  # make_wav NAME SOX_OUTPUT_OPTIONS SYNTH_EFFECT
  # shellcheck disable=SC2086
  sox -V1 -D -R -n $2 "$1" $3 || { echo "FAIL: sox $1" >&2; exit 1; }
}
# The album: three FLAC tracks of one artist in one folder, at different loudness.
for i in 1 2 3; do
  make_wav "album/t$i.wav" "-r 44100 -c 2 -b 16" "synth $((4 + i)) pinknoise sine $((200 * i)) vol 0.$((2 * i))"
  flac -s -f "album/t$i.wav" -T ARTIST=Band -T ALBUM=Record -T "TITLE=Song $i" -T REPLAYGAIN_TRACK_GAIN="+99.00 dB" \
    -o "album/t$i.flac" 2>/dev/null || { echo "FAIL: flac t$i" >&2; exit 1; }
  rm "album/t$i.wav"
done
# A set of two discs in one folder each, one album, beside an untagged WAV
# and a tagged FLAC with a genre (the second batch, into its own folder).
mkdir -p "$work/discs/CD1" "$work/discs/CD2"
for i in 1 2 3; do
  disc=CD$(( i == 1 ? 1 : 2 ))
  make_wav "$work/discs/$disc/d$i.wav" "-r 44100 -c 2 -b 16" "synth $((3 + i)) pinknoise sine $((300 * i)) vol 0.$((3 * i))"
  flac -s -f "$work/discs/$disc/d$i.wav" -T ARTIST=Duo -T ALBUM=Double -T "TITLE=Side $i" -T "DISCNUMBER=${disc#CD}" \
    -o "$work/discs/$disc/d$i.flac" 2>/dev/null || { echo "FAIL: flac d$i" >&2; exit 1; }
  rm "$work/discs/$disc/d$i.wav"
done
make_wav "$work/discs/untagged.wav" "-r 44100 -c 2 -b 16" "synth 3 pinknoise vol 0.4"
make_wav "$work/discs/genre.wav" "-r 44100 -c 2 -b 16" "synth 3 pinknoise vol 0.6"
flac -s -f "$work/discs/genre.wav" -T ARTIST=Solo -T TITLE=Genre -T GENRE=Jazz -o "$work/discs/genre.flac" 2>/dev/null &&
  rm "$work/discs/genre.wav"
make_wav loud.wav "-r 44100 -c 2 -b 16" "synth 6 pinknoise vol 0.9"
make_wav mono.wav "-r 22050 -c 1 -b 16" "synth 3 whitenoise vol 0.3"
make_wav hi.wav "-r 96000 -c 2 -b 24" "synth 3 sine 440 pinknoise vol 0.5"
flac -s -f hi.wav -o hi.flac 2>/dev/null && rm hi.wav
make_wav opus.wav "-r 48000 -c 2 -b 16" "synth 4 sine 330 pinknoise vol 0.4"
opusenc --quiet opus.wav opus.opus && rm opus.wav
make_wav short.wav "-r 44100 -c 2 -b 16" "synth 0.05 sine 440 vol 0.5"
make_wav silent.wav "-r 44100 -c 2 -b 16" "trim 0 3"
# An MP3 source that carries its own ReplayGain and RVA2 frames.
make_wav carried.wav "-r 44100 -c 2 -b 16" "synth 3 pinknoise vol 0.5"
lame --quiet -b 192 carried.wav source.mp3 && rm carried.wav
/usr/bin/python3 - source.mp3 <<'PY' || { echo "FAIL: tagging source.mp3" >&2; exit 1; }
import sys
from mutagen.id3 import ID3, TXXX, RVA2, TIT2
tags = ID3()
tags.add(TIT2(encoding=3, text="Carried"))
tags.add(TXXX(encoding=3, desc="REPLAYGAIN_TRACK_GAIN", text="+42.00 dB"))
tags.add(RVA2(desc="track", channel=1, gain=12.0, peak=0.5))
tags.save(sys.argv[1], v2_version=3)
PY

start_wine_session

international='HKCU\Control Panel\International'
run_batch() {  # run_batch OUTPUT_FOLDER [SOURCES]: the batch into that folder; its exit code
  wine "$bin_dir/quilletc.exe" --verify --replaygain album -j 2 -o "$(win "$1")" \
    "$(win "${2:-$work/files}")" </dev/null >"$1.out" 2>"$1.err" {WINE_SESSION_LOCK_FD}>&-
}
wine reg delete 'HKCU\Software\Kelvarin\Quillet' /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
rm -rf "$work/out" "$work/out-de" "$work/out-discs"
mkdir -p "$work/out" "$work/out-de" "$work/out-discs"
run_batch "$work/out"
code=$?
tr -d '\r' <"$work/out.out" >"$work/run.txt"
[ "$code" -eq 0 ] && pass "exit code 0: every job completed with the check on" || fail "exit code $code, not 0"
completed=$(grep -c '^Completed  ' "$work/run.txt")
[ "$completed" -eq 10 ] && pass "10 jobs completed" || fail "$completed jobs completed, not 10"
run_batch "$work/out-discs" "$work/discs"
code=$?
[ "$code" -eq 0 ] && pass "the discs' batch: exit code 0" || fail "the discs' batch: exit code $code, not 0"

# A German locale (its decimal comma) for the second run; the first one's afterwards.
saved_decimal=$(wine reg query "$international" /v sDecimal 2>/dev/null {WINE_SESSION_LOCK_FD}>&- | tr -d '\r' |
  awk '/sDecimal/ { print $3 }')
for entry in "Locale=00000407" "LocaleName=de-DE" "sDecimal=," "sThousand=."; do
  wine reg add "$international" /v "${entry%%=*}" /d "${entry#*=}" /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
done
run_batch "$work/out-de"
wine reg add "$international" /v sDecimal /d "${saved_decimal:-.}" /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
for entry in "Locale=00000409" "LocaleName=en-US" "sThousand=,"; do
  wine reg add "$international" /v "${entry%%=*}" /d "${entry#*=}" /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
done

# The decoder's check request on its own: a compressed source it has not
# decoded (a decoder started anew) is decoded into nothing to count it; a
# request it cannot read is answered with 1; the decoder goes on after both.
requests=$(printf '?check\t%s\t%s\t-\t-\t1\n?check\t%s\n?check\t%s\t%s\t1\t44100\t0\n' \
  "$(win "$work/out/t1.mp3")" "$(win "$work/files/album/t1.flac")" "$(win "$work/out/t1.mp3")" \
  "$(win "$work/out/t1.mp3")" "$(win "$work/files/album/t1.flac")")
mapfile -t answers < <(printf '%s\n' "$requests" | wine "$bin_dir/sourcedec.exe" --serve 2>/dev/null {WINE_SESSION_LOCK_FD}>&- | tr -d '\r')
[[ ${answers[0]:-} == $'0\t-'[0-9]*' '[0-9]* ]] && pass "a source not decoded yet: measured, \"${answers[0]:0:30}\"" ||
  fail "a source not decoded yet: \"${answers[0]:-}\""
[[ ${answers[1]:-} == $'1\tsourcedec: a check is ?check'* ]] && pass "a request without its fields: 1" ||
  fail "a request without its fields: \"${answers[1]:-}\""
[[ ${answers[2]:-} == $'6\tsourcedec: '*'damaged: it decodes to '* ]] && pass "a source of one sample: \"${answers[2]}\"" ||
  fail "a source of one sample: \"${answers[2]:-}\""

# The decoder's follow of an MP3 as lame.exe writes it: the check asked after
# the encoder's end answers exactly as the check of the finished file in a
# decoder that followed nothing, for each measure; a file cut after its
# encoder wrote it too, and a follow of another file.
mkdir -p "$work/follow"
make_wav "$work/follow/stereo.wav" "-r 44100 -c 2 -b 16" "synth 5 pinknoise sine 500 vol 0.5"
make_wav "$work/follow/mono.wav" "-r 22050 -c 1 -b 16" "synth 2 whitenoise vol 0.3"
make_wav "$work/follow/resampled.wav" "-r 96000 -c 2 -b 24" "synth 3 sine 440 pinknoise vol 0.5"
make_wav "$work/follow/short.wav" "-r 44100 -c 2 -b 16" "synth 0.05 sine 440 vol 0.5"
make_wav "$work/follow/silent.wav" "-r 48000 -c 2 -b 16" "trim 0 2"
followed() {  # followed NAME LAME_OPTIONS MEASURE [cut|other]: the followed check's answer and the plain one, equal
  local name=$1 mp3="$work/follow/$1.mp3" wav="$work/follow/$1.wav" check follow_answer plain_answer
  local frames rate
  frames=$(soxi -s "$wav") rate=$(soxi -r "$wav")
  rm -f "$mp3" && : >"$mp3"
  check=$(printf '?check\t%s\t%s\t%s\t%s\t%s' "$(win "$mp3")" "$(win "$wav")" "$frames" "$rate" "$3")
  coproc SERVE { wine "$bin_dir/sourcedec.exe" --serve 2>/dev/null {WINE_SESSION_LOCK_FD}>&-; }
  if [ "${4:-}" = other ]; then
    printf '?follow\t%s\t%s\n' "$(win "$work/follow/elsewhere.mp3")" "$3" >&"${SERVE[1]}"
  else
    printf '?follow\t%s\t%s\n' "$(win "$mp3")" "$3" >&"${SERVE[1]}"
  fi
  # A request it answers at once: the follow has begun before the encoder starts.
  printf '?check\n' >&"${SERVE[1]}"
  IFS= read -r follow_answer <&"${SERVE[0]}"
  # shellcheck disable=SC2086
  wine "$bin_dir/lame.exe" --quiet $2 "$(win "$wav")" "$(win "$mp3")" {WINE_SESSION_LOCK_FD}>&- ||
    { fail "$name: lame.exe"; return; }
  [ "${4:-}" = cut ] && truncate -s -500 "$mp3"
  printf '%s\n' "$check" >&"${SERVE[1]}"
  IFS= read -r follow_answer <&"${SERVE[0]}"
  exec {SERVE[1]}>&-
  wait "$SERVE_PID" 2>/dev/null
  plain_answer=$(printf '%s\n' "$check" | wine "$bin_dir/sourcedec.exe" --serve 2>/dev/null {WINE_SESSION_LOCK_FD}>&- | tr -d '\r')
  follow_answer=${follow_answer%$'\r'}
  [ -n "$plain_answer" ] && [ "$follow_answer" = "$plain_answer" ] &&
    pass "followed $name ($2, measure $3${4:+, $4}): \"${plain_answer:0:60}\"" ||
    fail "followed $name ($2, measure $3${4:+, $4}): \"$follow_answer\", not \"$plain_answer\""
}
followed stereo "-b 128" 2
followed stereo "-V 2" 1
followed stereo "-b 320" 0
followed mono "-b 64" 2
followed resampled "-b 96" 2
followed short "-b 128" 2
followed silent "-b 128" 1
followed stereo "-b 128" 2 cut
followed mono "-b 64" 1 other

# One decoder shared by two jobs: each follow and check carries its job's
# number, the MP3s are written side by side, the checks are asked in the
# other order, and each answer, with its number, is the plain check's.
shared_check() {
  local job=$1 name=$2 measure=$3 wav="$work/follow/$2.wav"
  printf '?%s\t?check\t%s\t%s\t%s\t%s\t%s' "$job" "$(win "$work/follow/shared-$name.mp3")" "$(win "$wav")" \
    "$(soxi -s "$wav")" "$(soxi -r "$wav")" "$measure"
}
rm -f "$work"/follow/shared-*.mp3 && : >"$work/follow/shared-stereo.mp3" && : >"$work/follow/shared-mono.mp3"
coproc SERVE { wine "$bin_dir/sourcedec.exe" --serve 2>/dev/null {WINE_SESSION_LOCK_FD}>&-; }
printf '?7\t?follow\t%s\t2\n?12\t?follow\t%s\t1\n?12\t?check\n' "$(win "$work/follow/shared-stereo.mp3")" \
  "$(win "$work/follow/shared-mono.mp3")" >&"${SERVE[1]}"
IFS= read -r bad_answer <&"${SERVE[0]}"
[[ ${bad_answer%$'\r'} == $'?12\t1\tsourcedec: '* ]] && pass "a shared decoder answers with the job's number" ||
  fail "a shared decoder's answer to a bad request: \"$bad_answer\""
wine "$bin_dir/lame.exe" --quiet -b 128 "$(win "$work/follow/stereo.wav")" "$(win "$work/follow/shared-stereo.mp3")" \
  {WINE_SESSION_LOCK_FD}>&- &
wine "$bin_dir/lame.exe" --quiet -b 64 "$(win "$work/follow/mono.wav")" "$(win "$work/follow/shared-mono.mp3")" \
  {WINE_SESSION_LOCK_FD}>&-
wait $!
printf '%s\n%s\n' "$(shared_check 12 mono 1)" "$(shared_check 7 stereo 2)" >&"${SERVE[1]}"
IFS= read -r mono_answer <&"${SERVE[0]}"
IFS= read -r stereo_answer <&"${SERVE[0]}"
exec {SERVE[1]}>&-
wait "$SERVE_PID" 2>/dev/null
shared_answer() {  # shared_answer JOB NAME MEASURE ANSWER: the answer is the plain check's, with the job's number
  local plain
  plain=$(shared_check "$1" "$2" "$3" | cut -f2- | wine "$bin_dir/sourcedec.exe" --serve 2>/dev/null \
    {WINE_SESSION_LOCK_FD}>&- | tr -d '\r')
  [ -n "$plain" ] && [ "$4" = "?$1"$'\t'"$plain" ] && pass "shared check of job $1 ($2): \"${4:0:50}\"" ||
    fail "shared check of job $1 ($2): \"$4\", not \"?$1\t$plain\""
}
shared_answer 12 mono 1 "${mono_answer%$'\r'}"
shared_answer 7 stereo 2 "${stereo_answer%$'\r'}"

# loudgain reads copies, so that nothing of its own reaches the files compared.
mkdir -p "$work/loudgain/album"
cp "$work"/out/*.mp3 "$work/loudgain/"
mv "$work"/loudgain/t?.mp3 "$work/loudgain/album/"
(cd "$work/loudgain" && loudgain -q -O ./*.mp3 album/*.mp3 >tracks.tsv 2>/dev/null &&
  loudgain -q -O -a album/*.mp3 >album.tsv 2>/dev/null) || fail "loudgain did not run"
mkdir -p "$work/loudgain/discs"
cp "$work"/out-discs/d?.mp3 "$work/loudgain/discs/"
(cd "$work/loudgain" && loudgain -q -O -a discs/*.mp3 >discs.tsv 2>/dev/null) || fail "loudgain did not run on the discs"

/usr/bin/python3 - "$work" <<'PY'
import csv, glob, os, re, struct, sys
from mutagen.id3 import ID3

work = sys.argv[1]
failures = 0
def say(ok, text):
    global failures
    print(("ok:   " if ok else "FAIL: ") + text)
    failures += 0 if ok else 1

def frames(path):
    tags = ID3(path)
    return {frame.desc: frame.text[0] for frame in tags.getall("TXXX")}, tags

def loudgain(name):
    rows = {}
    with open(os.path.join(work, "loudgain", name)) as table:
        for row in csv.DictReader(table, delimiter="\t"):
            rows[os.path.basename(row["File"])] = row
    return rows

def number(text):
    return float(text.split()[0])

gain_form = re.compile(r"^-?\d+\.\d\d dB$")
peak_form = re.compile(r"^\d+\.\d{6}$")
tracks = loudgain("tracks.tsv")
album_row = loudgain("album.tsv")["Album"]
for path in sorted(glob.glob(os.path.join(work, "out", "*.mp3"))):
    name = os.path.basename(path)
    ours, tags = frames(path)
    if name in ("silent.mp3", "short.mp3"):
        # Digital silence, and 50 ms: shorter than one 400 ms block.
        say(not ours, f"{name}: no block above the gate, no ReplayGain frames ({ours})")
        continue
    gain, peak = ours.get("REPLAYGAIN_TRACK_GAIN", ""), ours.get("REPLAYGAIN_TRACK_PEAK", "")
    say(bool(gain_form.match(gain)) and gain != "-0.00 dB" and bool(peak_form.match(peak)),
        f"{name}: the texts \"{gain}\", \"{peak}\"")
    if not gain or not peak:
        continue
    row = tracks[name]
    difference = abs(number(gain) - number(row["Gain"]))
    say(difference <= 0.05, f"{name}: track gain {gain} against loudgain's {row['Gain']}")
    say(float(peak) <= float(row["True_Peak"]) + 1e-4, f"{name}: peak {peak} at most the true peak {row['True_Peak']}")
    in_album = name in ("t1.mp3", "t2.mp3", "t3.mp3")
    album_gain = ours.get("REPLAYGAIN_ALBUM_GAIN")
    if in_album:
        say(album_gain is not None and abs(number(album_gain) - number(album_row["Gain"])) <= 0.05,
            f"{name}: album gain {album_gain} against loudgain -a's {album_row['Gain']}")
        say(peak_form.match(ours.get("REPLAYGAIN_ALBUM_PEAK", "")) is not None and
            float(ours["REPLAYGAIN_ALBUM_PEAK"]) <= float(album_row["True_Peak"]) + 1e-4,
            f"{name}: album peak {ours.get('REPLAYGAIN_ALBUM_PEAK')}")
    else:
        say(album_gain is None, f"{name}: no album text, no album values")
    say(len(tags.getall("RVA2")) == 0 and len(tags.getall("TXXX")) == (4 if in_album else 2),
        f"{name}: only our ReplayGain frames ({sorted(ours)})")
    # LAME's own ReplayGain field in its info tag is left empty (--noreplaygain).
    data = open(path, "rb").read()
    audio = data[tags.size:]
    at = max(audio.find(b"Info", 0, 200), audio.find(b"Xing", 0, 200))
    radio = struct.unpack(">H", audio[at + 120 + 15:at + 120 + 17])[0] if at >= 0 else None
    say(radio == 0, f"{name}: LAME's radio gain field is {radio}")
    german = os.path.join(work, "out-de", name)
    say(os.path.exists(german) and frames(german)[0] == ours, f"{name}: the same texts under a German locale")

def id3v1_genre(path):
    data = open(path, "rb").read()
    return data[-1] if data[-128:-125] == b"TAG" else None

# The discs' batch: one album over both disc folders, as loudgain -a measures it.
discs_row = loudgain("discs.tsv")["Album"]
for name in ("d1.mp3", "d2.mp3", "d3.mp3"):
    ours, tags = frames(os.path.join(work, "out-discs", name))
    album_gain = ours.get("REPLAYGAIN_ALBUM_GAIN")
    say(album_gain is not None and abs(number(album_gain) - number(discs_row["Gain"])) <= 0.05,
        f"{name}: the two discs' album gain {album_gain} against loudgain -a's {discs_row['Gain']} over all three")
    say(not tags.getall("TCON") and id3v1_genre(tags.filename) == 255,
        f"{name}: no genre given, none written (TCON {tags.getall('TCON')}, ID3v1 {id3v1_genre(tags.filename)})")
# A source with no tag gets a tag for its ReplayGain values only: no genre in it.
ours, tags = frames(os.path.join(work, "out-discs", "untagged.mp3"))
say("REPLAYGAIN_TRACK_GAIN" in ours and not tags.getall("TCON") and id3v1_genre(tags.filename) in (None, 255),
    f"untagged.mp3: ReplayGain without a genre (TCON {tags.getall('TCON')}, ID3v1 {id3v1_genre(tags.filename)})")
ours, tags = frames(os.path.join(work, "out-discs", "genre.mp3"))
say([str(frame) for frame in tags.getall("TCON")] == ["Jazz"], f"genre.mp3: the source's genre {tags.getall('TCON')}")
sys.exit(1 if failures else 0)
PY
[ $? -eq 0 ] || failures=$((failures + 1))

if [ "$failures" -ne 0 ]; then
  echo "--- quilletc's output:"
  cat "$work/run.txt" "$work/out.err"
  echo "FAIL: $failures of the checks"
  exit 1
fi
echo "PASS: every MP3 checked; its ReplayGain values as loudgain measures them"
