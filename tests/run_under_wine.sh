#!/usr/bin/env bash
# Runs one Windows program under Wine and returns its exit code:
#
#   tests/run_under_wine.sh PROGRAM.exe [ARGS...]
#
# The Wine prefix is $WINEPREFIX (ctest sets <build>/wineprefix), or else
# wineprefix beside the program's folder (<build>/bin/x.exe -> <build>/wineprefix).
# Without DISPLAY the program gets its own Xvfb display. Everything the run
# started is ended when it returns. See wine_session.sh.
set -uo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM.exe [ARGS...]" >&2
  exit 2
fi
program=$(realpath "$1")
shift
prefix=${WINEPREFIX:-$(dirname "$(dirname "$program")")/wineprefix}

. "$(dirname "${BASH_SOURCE[0]}")/wine_session.sh"
trap wine_session_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
wine_session_start "$prefix" || exit 1

# Waiting in the background lets the traps above run while the program runs.
wine "$program" "$@" {WINE_SESSION_LOCK_FD}>&- &
wait $!
