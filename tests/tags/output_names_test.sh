#!/usr/bin/env bash
# MP3 names and folders from the tags, end to end through quilletc.exe under
# Wine: FLAC sources made and tagged by Debian's tools (tests/tags/name_fixtures.py
# holds the table) are encoded with a name pattern into one target folder;
# the MP3s below it must be exactly the expected paths, and mutagen reads
# their tags back as the sources have them, and with "Copy cover" on the
# sources' folder image lies once beside them. Then:
#   - --dry-run lists the same paths and creates nothing;
#   - two albums whose first tracks are both 01.flac, without a pattern,
#     give 01.mp3 and "01 (2).mp3" and exit code 0;
#   - a folder walked again after encoding beside its sources queues only the sources.
#
#   tests/tags/output_names_test.sh WORK_DIR BIN_DIR
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../script_start.sh" "$@"
needs_programs quilletc.exe lame.exe sourcedec.exe
needs_tools sox flac metaflac
needs_mutagen
fixtures() { /usr/bin/python3 "$tests_dir/tags/name_fixtures.py" "$@"; }

rm -rf "$work/files" "$work/out" "$work/dry" "$work/flat"
fixtures make "$work/files" || { echo "FAIL: making the fixtures" >&2; exit 1; }

. "$tests_dir/wine_session.sh"
trap wine_session_stop EXIT
wine_session_start "${WINEPREFIX:-$work/wineprefix}" || exit 1
win() { local path="Z:$1"; printf '%s' "${path//\//\\}"; }
quilletc() { wine "$bin_dir/quilletc.exe" "$@" </dev/null {WINE_SESSION_LOCK_FD}>&-; }

# quilletc's defaults: nothing stored ("Source tags" on, no pattern).
key='HKCU\Software\Kelvarin\Quillet'
wine reg delete "$key" /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
sources=()
while IFS= read -r file; do sources+=("$(win "$file")"); done < <(fixtures sources "$work/files")
pattern=$(fixtures pattern)

# The listing first: it must create nothing, not even the target folder.
quilletc --dry-run -n "$pattern" -o "$(win "$work/dry")" "${sources[@]}" >"$work/dry.out" 2>"$work/dry.err"
code=$?
[ "$code" -eq 0 ] || fail "--dry-run exit code $code: $(tr -d '\r' <"$work/dry.err")"
[ ! -e "$work/dry" ] || fail "--dry-run created $(find "$work/dry" | head -3 | tr '\n' ' ')"
fixtures listed "$work/dry" "$work/dry.out" || failures=$((failures + 1))

# "Copy cover" on for this run, as the Tags dialog stores it.
wine reg add "$key" /v CopyCover /t REG_SZ /d 1 /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
quilletc --id3v2 -j 2 -n "$pattern" -o "$(win "$work/out")" "${sources[@]}" >"$work/run.out" 2>"$work/run.err"
code=$?
wine reg delete "$key" /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-
if [ "$code" -ne 0 ]; then
  fail "quilletc exit code $code"
  tr -d '\r' <"$work/run.out"
  tr -d '\r' <"$work/run.err"
fi
fixtures check "$work/out" || failures=$((failures + 1))

# Two albums, one target folder, no pattern: two MP3s, every job completed.
quilletc -n "" -o "$(win "$work/flat")" "$(win "$work/files/lib")" >"$work/flat.out" 2>"$work/flat.err"
code=$?
[ "$code" -eq 0 ] || fail "the two albums: exit code $code: $(tr -d '\r' <"$work/flat.out")"
made=$(cd "$work/flat" 2>/dev/null && find . -type f | sort | tr '\n' ' ')
[ "$made" = "./01 (2).mp3 ./01.mp3 " ] || fail "the two albums gave: $made"

# Encoded beside its sources, then walked again: only the two sources are listed.
quilletc -n "" -o "" "$(win "$work/files/lib")" >"$work/beside.out" 2>"$work/beside.err" ||
  fail "encoding beside the sources: $(tr -d '\r' <"$work/beside.out")"
quilletc --dry-run -o "" "$(win "$work/files/lib")" >"$work/again.out" 2>"$work/again.err"
listed=$(tr -d '\r' <"$work/again.out" | grep -c '  ->  ')
[ "$listed" -eq 2 ] || fail "the walk after encoding beside the sources listed $listed jobs: $(tr -d '\r' <"$work/again.out")"

if [ "$failures" -ne 0 ]; then
  echo "FAIL: $failures of the names did not come out as expected"
  exit 1
fi
echo "PASS: every MP3 named and placed by its tags, none written twice"
