# A Wine session for the tests and the demo, to be sourced by bash scripts:
#
#   . tests/wine_session.sh
#   trap wine_session_stop EXIT
#   wine_session_start /path/to/build/wineprefix
#   wine program.exe ...
#
# wine_session_start uses a private prefix (created with `wineboot -i` on first
# use), starts Xvfb on a free display when DISPLAY is unset, and starts a
# persistent wineserver so that each wine process starts quickly. Only one
# session per prefix runs at a time: a second one waits for the first to end.
# wine_session_stop ends the session's Wine processes and the Xvfb it started.
#
# The session keeps its desktop up, as a desktop always is on Windows: a
# hidden window of build/bin/desktop_keeper.exe stays open until the session
# ends. Without it Wine's desktop process (explorer.exe) closes a moment after
# each program, and a program that starts while it closes or starts again
# waits, seconds at times and once for good. WINE_SESSION_KEEP_DESKTOP=0
# leaves it out (to see the difference); a build without the keeper goes on
# without it, with one line that says so.
# The Wine processes of a session belong to its display, so a session never
# reuses a wineserver left by an earlier one.
#
# The script holds the session's lock on a file descriptor that no process it
# starts may inherit, or a killed script's leftovers would keep the lock: start
# programs with it closed, as in  wine program.exe {WINE_SESSION_LOCK_FD}>&-

WINE_SESSION_XVFB_PID=
WINE_SESSION_LOCK_FD=
WINE_SESSION_KEEPER_PID=
WINE_SESSION_KEEPER=${WINE_SESSION_KEEPER:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/bin/desktop_keeper.exe}

_wine_session_log() { echo "wine_session: $*" >&2; }

# Ends the Xvfb that an earlier session of this prefix started and could not
# stop (its script was killed), using the pid it recorded.
_wine_session_end_stale_xvfb() {
  local pidfile="$WINEPREFIX.xvfb.pid" pid
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
    kill "$pid" 2>/dev/null || true
  fi
  rm -f "$pidfile"
}

_wine_session_start_xvfb() {
  local numberfile="$WINEPREFIX.display" tries
  : >"$numberfile"
  # Xvfb picks a free display itself and writes its number to fd 3 when ready.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberfile" \
    </dev/null >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&- &
  WINE_SESSION_XVFB_PID=$!
  echo "$WINE_SESSION_XVFB_PID" >"$WINEPREFIX.xvfb.pid"
  for ((tries = 0; tries < 300; tries++)); do
    if [ -s "$numberfile" ]; then
      export DISPLAY=":$(tr -d '[:space:]' <"$numberfile")"
      return 0
    fi
    kill -0 "$WINE_SESSION_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  _wine_session_log "Xvfb did not start"
  return 1
}

wine_session_start() {
  export WINEPREFIX="$1"
  export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$(dirname "$WINEPREFIX")"

  exec {WINE_SESSION_LOCK_FD}>"$WINEPREFIX.lock"
  flock "$WINE_SESSION_LOCK_FD"

  _wine_session_end_stale_xvfb
  if [ -z "${DISPLAY:-}" ]; then
    _wine_session_start_xvfb || return 1
  fi

  # Wine processes left in this prefix by a session that was killed.
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&- || true
    wineserver -w >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&- || true
  fi

  if [ ! -f "$WINEPREFIX/.session-ready" ]; then
    rm -rf "$WINEPREFIX"
    _wine_session_log "creating Wine prefix $WINEPREFIX"
    if ! wineboot -i >"$WINEPREFIX.boot.log" 2>&1 {WINE_SESSION_LOCK_FD}>&- ||
       ! wineserver -w {WINE_SESSION_LOCK_FD}>&- ||
       [ ! -f "$WINEPREFIX/system.reg" ]; then
      _wine_session_log "wineboot failed:"
      cat "$WINEPREFIX.boot.log" >&2
      return 1
    fi
    touch "$WINEPREFIX/.session-ready"
  fi

  wineserver -p </dev/null >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&- || true
  _wine_session_keep_desktop
}

_wine_session_keep_desktop() {
  [ "${WINE_SESSION_KEEP_DESKTOP:-1}" != 0 ] || return 0
  if [ ! -f "$WINE_SESSION_KEEPER" ]; then
    _wine_session_log "no $WINE_SESSION_KEEPER (not built yet): the desktop is not kept up"
    return 0
  fi
  local ready="$WINEPREFIX.desktop-ready" tries path
  rm -f "$ready"
  path="Z:$ready"
  wine "$WINE_SESSION_KEEPER" "${path//\//\\}" </dev/null >/dev/null 2>&1 {WINE_SESSION_LOCK_FD}>&- &
  WINE_SESSION_KEEPER_PID=$!
  # The session's programs start once the desktop is up, never beside its start.
  for ((tries = 0; tries < 300; tries++)); do
    [ -e "$ready" ] && break
    kill -0 "$WINE_SESSION_KEEPER_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ -e "$ready" ] || _wine_session_log "the desktop keeper did not start: the desktop is not kept up"
  rm -f "$ready"
}

wine_session_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
  fi
  # The keeper ended with the session's other Wine processes.
  if [ -n "$WINE_SESSION_KEEPER_PID" ]; then
    kill "$WINE_SESSION_KEEPER_PID" 2>/dev/null || true
    wait "$WINE_SESSION_KEEPER_PID" 2>/dev/null || true
    WINE_SESSION_KEEPER_PID=
  fi
  if [ -n "$WINE_SESSION_XVFB_PID" ]; then
    kill "$WINE_SESSION_XVFB_PID" 2>/dev/null || true
    wait "$WINE_SESSION_XVFB_PID" 2>/dev/null || true
    rm -f "$WINEPREFIX.xvfb.pid" "$WINEPREFIX.display"
    WINE_SESSION_XVFB_PID=
  fi
  if [ -n "$WINE_SESSION_LOCK_FD" ]; then
    exec {WINE_SESSION_LOCK_FD}>&-
    WINE_SESSION_LOCK_FD=
  fi
}
