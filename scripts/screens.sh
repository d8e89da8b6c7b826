#!/usr/bin/env bash
# Pictures of quillet's settings dialogs as Wine shows them, into docs/screens
# as PNG files: the "Tags" dialog with a long MP3 path in its preview, the
# same with a refused output pattern, and the "MP3 check" dialog. The
# pictures are taken by build/bin/dialog_screens.exe (tests/tools/dialog_screens.cpp);
# run it after a build:
#
#   bash scripts/screens.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/docs/screens"
work="$root/build/screens"
mkdir -p "$out" "$work"

. "$root/tests/wine_session.sh"
trap wine_session_stop EXIT
# A prefix of its own, in which Wine draws the windows' frames and captions
# itself (no window manager runs on the session's display).
wine_session_start "$root/build/wineprefix-screens"
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&-

# Wine shows the Unix root as drive Z:.
win() { local path="Z:$1"; printf '%s' "${path//\//\\}"; }
wine "$root/build/bin/dialog_screens.exe" "$(win "$work")" 2>/dev/null {WINE_SESSION_LOCK_FD}>&-
for name in tags-dialog tags-dialog-refused check-dialog; do
  convert "$work/$name.bmp" "$out/$name.png"
  echo "screens: $out/$name.png"
done
