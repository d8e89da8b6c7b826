#!/usr/bin/env bash
# The tags as another program reads them. tag_tool.exe (under Wine) writes a
# job's tags, the way the programs do, onto MP3 files that Debian's LAME made
# from a short tone; mutagen, a reader that is no part of this project, reads
# them back:
#
#   tests/id3/independent_reader_test.sh BIN_DIR WORK_DIR
#
#   - with the ID3v2 option, the ID3v2.3 tag holds every field in any script,
#     and the last 128 bytes are still the ID3v1 tag, its texts in Latin-1
#     with "?" for what Latin-1 cannot hold;
#   - without it, the file has the ID3v1 tag only.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BIN_DIR WORK_DIR" >&2
  exit 2
fi
bin_dir=$(realpath "$1")
mkdir -p "$2"
work=$(realpath "$2")
export LC_ALL=C.UTF-8

failures=0
check() {  # check "what" expected actual
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: expected [$2], got [$3]" >&2; failures=$((failures + 1)); fi
}

rm -rf "$work/files"
mkdir -p "$work/files"
sox -n -r 44100 -c 2 -b 16 "$work/files/tone.wav" synth 1 sine 440 2>/dev/null
lame --quiet "$work/files/tone.wav" "$work/files/tone.mp3" || { echo "FAIL: lame" >&2; exit 1; }
win() { local path="Z:$1"; printf '%s' "${path//\//\\}"; }

. "$(dirname "${BASH_SOURCE[0]}")/../wine_session.sh"
trap wine_session_stop EXIT
wine_session_start "${WINEPREFIX:-$work/wineprefix}" || exit 1

# The file's own name is in two scripts as well.
tagged="$work/files/Сказка 雨.mp3"
cp "$work/files/tone.mp3" "$tagged"
wine "$bin_dir/tag_tool.exe" "$(win "$tagged")" "Сказка – Ωμέγα" "Björk" "雨の日 🎵" "1997" "שלום" "Rock" \
  {WINE_SESSION_LOCK_FD}>&-
check "tag_tool ran" 0 $?

read_v2() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
from mutagen.id3 import ID3, ID3NoHeaderError
try:
    tag = ID3(sys.argv[1], translate=False)
except ID3NoHeaderError:
    print("none")
    sys.exit(0)
print("v2.%d|%s|%s|%s|%s|%s|%s" % (tag.version[1], tag["TIT2"], tag["TPE1"], tag["TALB"], tag["TYER"],
                                   tag["COMM::eng"], tag["TCON"].genres[0]))
PY
}
check "mutagen reads every field in any script" "v2.3|Сказка – Ωμέγα|Björk|雨の日 🎵|1997|שלום|Rock" \
  "$(read_v2 "$tagged")"

# The last 128 bytes: the ID3v1 tag, texts in Latin-1 (shown here as UTF-8).
field() { tail -c $((128 - $2)) "$1" | head -c "$3" | tr -d '\0' | iconv -f latin1 -t utf-8; }
check "ID3v1 marker at the end" "TAG" "$(field "$tagged" 0 3)"
check "ID3v1 title in Latin-1" "?????? ? ?????" "$(field "$tagged" 3 30)"
check "ID3v1 artist keeps its Latin-1 letter" "Björk" "$(field "$tagged" 33 30)"
check "ID3v1 album: one ? per character" "??? ?" "$(field "$tagged" 63 30)"
check "ID3v1 genre byte" "17" "$(tail -c 1 "$tagged" | od -An -tu1 | tr -d ' ')"
check "the audio follows the ID3v2 tag unchanged" "$(stat -c %s "$work/files/tone.mp3")" \
  "$(/usr/bin/python3 -c "
import sys
from mutagen.id3 import ID3
data = open(sys.argv[1], 'rb').read()
size = 10 + ((data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9])
print(len(data) - size - 128 if data[size:-128] == open(sys.argv[2], 'rb').read() else -1)
" "$tagged" "$work/files/tone.mp3")"

plain="$work/files/plain.mp3"
cp "$work/files/tone.mp3" "$plain"
wine "$bin_dir/tag_tool.exe" "$(win "$plain")" "Title" "Artist" "" "" "" "" v1 {WINE_SESSION_LOCK_FD}>&-
check "without the option no ID3v2 tag" "no" "$(head -c 3 "$plain" | grep -q ID3 && echo yes || echo no)"
check "without the option the ID3v1 tag alone" "TAGTitle" "$(tail -c 128 "$plain" | head -c 8)"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
