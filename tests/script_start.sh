# The start of a script test, run as `SCRIPT WORK_DIR BIN_DIR`. Sourced with
# the script's arguments (. "$(dirname "${BASH_SOURCE[0]}")/../script_start.sh" "$@"),
# it sets tests_dir, work (made if missing) and bin_dir, and gives the checks
# of what the test needs; each ends the test with a FAIL line naming what is missing.
if [ $# -ne 2 ]; then
  echo "usage: $0 WORK_DIR BIN_DIR" >&2
  exit 2
fi
tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$1"
work=$(realpath "$1")
bin_dir=$(realpath "$2")

# needs_programs NAME...: each built into bin_dir.
needs_programs() {
  local program
  for program in "$@"; do
    [ -f "$bin_dir/$program" ] || { echo "FAIL: no $bin_dir/$program" >&2; exit 1; }
  done
}

# needs_tools NAME...: each a Debian tool on the PATH.
needs_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: no $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
  done
}

# needs_mutagen: Debian's python3-mutagen, which reads the tags back.
needs_mutagen() {
  /usr/bin/python3 -c "import mutagen" 2>/dev/null || { echo "FAIL: no mutagen (python3-mutagen)" >&2; exit 1; }
}

# start_wine_session: the test's Wine session in $WINEPREFIX (else
# WORK/wineprefix), ended with the test. With it: win PATH, the path as
# Windows names it; pass and fail WHAT, a result line each, the failures
# counted in $failures.
start_wine_session() {
  . "$tests_dir/wine_session.sh"
  trap wine_session_stop EXIT
  wine_session_start "${WINEPREFIX:-$work/wineprefix}" || exit 1
}
win() { local path="Z:$1"; printf '%s' "${path//\//\\}"; }
failures=0
pass() { echo "ok:   $*"; }
fail() { failures=$((failures + 1)); echo "FAIL: $*"; }
