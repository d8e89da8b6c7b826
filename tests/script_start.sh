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
