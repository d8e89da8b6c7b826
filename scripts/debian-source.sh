#!/usr/bin/env bash
# Fetches a Debian source package at a pinned version and unpacks it, with
# Debian's patches applied, into a folder of the build tree:
#
#   bash scripts/debian-source.sh PACKAGE VERSION DEST_FOLDER
#
# The source entries are the machine's own: every enabled "deb" entry signed
# by Debian's archive key in /etc/apt gets its "deb-src" twin in an apt state
# of our own (build/apt), so the system's apt set-up stays as it is. apt checks
# the signed index and the checksums of every file it fetches. The unpacked
# tree lands in DEST_FOLDER/PACKAGE-UPSTREAM_VERSION; a tree that is there
# already is reused.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if [ $# -ne 3 ]; then
  echo "usage: $0 PACKAGE VERSION DEST_FOLDER" >&2
  exit 2
fi
package=$1 version=$2
mkdir -p "$3"
dest=$(realpath "$3")
upstream=${version#*:}
upstream=${upstream%-*}
tree="$dest/$package-$upstream"
if [ -f "$tree/.debian-source-$version" ]; then
  exit 0
fi

state=$(pwd)/build/apt
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/sources.list.d"
: >"$state/sources.list"

# deb822 stanzas (*.sources): each enabled one of type "deb" signed by
# Debian's archive keyring, as "deb-src".
derive_deb822() {
  awk '
    function flush() {
      if (stanza != "" && types ~ /(^| )deb( |$)/ && enabled != "no" && signed ~ /debian-archive-keyring/) {
        print "Types: deb-src"; printf "%s", stanza; print ""
      }
      stanza = ""; types = ""; enabled = ""; signed = ""
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    {
      line = $0
      key = tolower(line); sub(/:.*/, "", key)
      value = line; sub(/^[^:]*:[ \t]*/, "", value)
      if (key == "types") { types = value; next }
      if (key == "enabled") { enabled = tolower(value) }
      if (key == "signed-by") { signed = value }
      stanza = stanza line "\n"
    }
    END { flush() }
  ' "$1"
}
# One-line entries (*.list): "deb [options] URI suite components" whose URI
# is a Debian archive, as "deb-src".
derive_one_line() {
  awk '$1 == "deb" && $0 ~ /debian/ { $1 = "deb-src"; print }' "$1"
}

entries="$state/sources.list.d/debian-src.sources"
: >"$entries"
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && derive_deb822 "$file" >>"$entries"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] && derive_one_line "$file" >>"$state/sources.list"
done
if [ ! -s "$entries" ] && [ ! -s "$state/sources.list" ]; then
  echo "debian-source: no Debian archive among the machine's apt sources" >&2
  exit 1
fi

apt_options=(-o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/sources.list.d"
             -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache" -o "APT::Sandbox::User=root"
             -o "Debug::NoLocking=1" -qq)
apt-get "${apt_options[@]}" update
rm -rf "$tree"
work=$(mktemp -d "$dest/.fetch-XXXXXX")
errors="$work.errors"
fetch() {  # fetch [APT OPTIONS...]: the package into $work, apt's complaints kept in $errors
  rm -rf "${work:?}"/*
  (cd "$work" && apt-get "${apt_options[@]}" "$@" source --only-source "$package=$version" >/dev/null 2>>"$errors")
}
# apt fetches every file from the first archive that lists the version. When
# that copy lacks a file (Debian 12's main archive has mpg123 1.31.2-1+deb12u1
# without the signature of its upstream tarball; the security archive has it),
# each archive is tried alone, with the lists fetched above.
if ! fetch; then
  echo "debian-source: $package=$version did not come whole from the first archive that lists it; trying each archive alone" >&2
  single="$state/single-entry"
  fetched=0
  while IFS= read -r -d '' entry; do
    rm -rf "$single"
    mkdir -p "$single/sources.list.d"
    case $entry in
      deb-src\ *) printf '%s\n' "$entry" >"$single/sources.list" ;;
      *) : >"$single/sources.list"; printf '%s\n' "$entry" >"$single/sources.list.d/entry.sources" ;;
    esac
    if fetch -o "Dir::Etc::SourceList=$single/sources.list" -o "Dir::Etc::SourceParts=$single/sources.list.d"; then
      fetched=1
      break
    fi
  done < <(awk 'BEGIN { RS = "" } { printf "%s%c", $0, 0 }' "$entries"; awk '{ printf "%s%c", $0, 0 }' "$state/sources.list")
  rm -rf "$single"
  if [ "$fetched" -ne 1 ]; then
    cat "$errors" >&2
    rm -rf "$work" "$errors"
    echo "debian-source: $package=$version could not be fetched from any archive" >&2
    exit 1
  fi
fi
rm -f "$errors"
mv "$work/$package-$upstream" "$tree"
rm -rf "$work"
touch "$tree/.debian-source-$version"
