#!/usr/bin/env bash
# Tags that come with the sources, end to end: FLAC, Ogg Vorbis, Opus, MP3,
# WAV (INFO and "id3 " chunks), AIFF, M4A, WMA, WavPack, TTA and Musepack
# files tagged here by Debian's tools (metaflac, vorbiscomment, opusenc,
# ffmpeg, AtomicParsley, mutagen) in several scripts, with
# covers, and a WAV tagged only by its folders and name. quilletc.exe encodes
# them in one batch under Wine with ID3v2 and tags from file names on; mutagen
# reads every MP3's tags back (tests/tags/tag_fixtures.py holds the table).
#
#   tests/tags/encode_tags_test.sh WORK_DIR BIN_DIR
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../script_start.sh" "$@"
needs_programs quilletc.exe lame.exe sourcedec.exe
needs_tools sox flac metaflac oggenc vorbiscomment opusenc lame ffmpeg AtomicParsley wavpack mpcenc
needs_mutagen

rm -rf "$work/files" "$work/out"
mkdir -p "$work/out"
/usr/bin/python3 "$tests_dir/tags/tag_fixtures.py" make "$work/files" || { echo "FAIL: making the fixtures" >&2; exit 1; }

. "$tests_dir/wine_session.sh"
trap wine_session_stop EXIT
wine_session_start "${WINEPREFIX:-$work/wineprefix}" || exit 1
win() { local path="Z:$1"; printf '%s' "${path//\//\\}"; }

# The stored settings are quilletc's defaults: the ID3v2 tag and tags from
# names on; "Source tags" is on by default.
key='HKCU\Software\Kelvarin\Quillet'
wine reg delete "$key" /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
for setting in ID3v2 NameTags; do
  wine reg add "$key" /v "$setting" /t REG_SZ /d 1 /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
done
sources=()
while IFS= read -r -d '' file; do sources+=("$(win "$file")"); done \
  < <(find "$work/files" -type f \( -name '*.flac' -o -name '*.ogg' -o -name '*.opus' -o -name '*.mp3' \
        -o -name '*.wav' -o -name '*.aiff' -o -name '*.m4a' -o -name '*.wma' -o -name '*.wv' -o -name '*.tta' \
        -o -name '*.mpc' \) -print0 | sort -z)
wine "$bin_dir/quilletc.exe" -j 2 -o "$(win "$work/out")" "${sources[@]}" \
  </dev/null >"$work/run.out" 2>"$work/run.err" {WINE_SESSION_LOCK_FD}>&-
code=$?
wine reg delete "$key" /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-

failures=0
if [ "$code" -ne 0 ]; then
  failures=1
  echo "FAIL: quilletc exit code $code"
  tr -d '\r' <"$work/run.out"
  tr -d '\r' <"$work/run.err"
fi
/usr/bin/python3 "$tests_dir/tags/tag_fixtures.py" check "$work/files" "$work/out" || failures=$((failures + 1))
if [ "$failures" -ne 0 ]; then
  echo "FAIL: the tags did not all come through"
  exit 1
fi
echo "PASS: every source's tags, cover and name came through to its MP3"
