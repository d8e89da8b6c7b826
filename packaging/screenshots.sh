#!/usr/bin/env bash
# Screenshots of both programs' two pages under Wine, at a given screen scaling:
#
#   packaging/screenshots.sh OUT_DIR [DPI]      (DPI 96 = 100 %, 144 = 150 %)
#
# Uses its own Wine prefix (OUT_DIR/wineprefix), whose LogPixels is set to DPI,
# and the programs in build/bin. Writes <program>-<dpi>-files.png and
# <program>-<dpi>-settings.png.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$1"
out=$(realpath "$1")
dpi=${2:-96}

. "$root/tests/wine_session.sh"
trap wine_session_stop EXIT
wine_session_start "$out/wineprefix"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
  {WINE_SESSION_LOCK_FD}>&- >/dev/null 2>&1
# The new DPI holds for processes of a new wineserver.
wineserver -k {WINE_SESSION_LOCK_FD}>&- || true
wineserver -w {WINE_SESSION_LOCK_FD}>&- || true
wineserver -p {WINE_SESSION_LOCK_FD}>&- </dev/null >/dev/null 2>&1 || true

scale() { echo $(( $1 * dpi / 96 )); }

for program in quillet fendrel; do
  caption=$(sed -n "s/^#define ${program^^}_VERSION_TEXT \"\(.*\)\"\$/${program^} \1/p" "$root/app/version.h")
  wine "$root/build/bin/$program.exe" {WINE_SESSION_LOCK_FD}>&- </dev/null >/dev/null 2>&1 &
  pid=$!
  window=
  for ((tries = 0; tries < 300; tries++)); do
    window=$(xdotool search --onlyvisible --name "^$caption\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "screenshots: no $program window" >&2; kill "$pid"; exit 1; }
  sleep 2
  import -window "$window" "$out/$program-$dpi-files.png"
  # Ctrl+Tab shows the next page, "Settings".
  xdotool windowfocus --sync "$window" key ctrl+Tab 2>/dev/null ||
    xdotool mousemove --window "$window" "$(scale 82)" "$(scale 10)" click 1
  sleep 1
  import -window "$window" "$out/$program-$dpi-settings.png"
  echo "screenshots: $out/$program-$dpi-*.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
