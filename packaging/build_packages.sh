#!/usr/bin/env bash
# Builds the portable zip and the setup program from built executables:
#
#   packaging/build_packages.sh BIN_DIR OUT_DIR
#
# BIN_DIR holds quillet.exe, fendrel.exe, their console programs quilletc.exe
# and fendrelc.exe, the LAME encoder that ships
# beside quillet (lame.exe, lame-license.txt), and the source decoder
# sourcedec.exe with libmpg123-0.dll, FFmpeg's DLLs and its libraries' licences; OUT_DIR receives
#   Quillet-<version>-Fendrel-<version>-portable.zip   (both programs, lame.exe, the decoder, readme.txt)
#   Quillet-<version>-Fendrel-<version>-setup.exe      (NSIS, per-user install)
# The versions come from app/version.h, as in the programs themselves.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BIN_DIR OUT_DIR" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin_dir=$(realpath "$1")
mkdir -p "$2"
out_dir=$(realpath "$2")

version_of() {
  sed -n "s/^#define $1 \"\\(.*\\)\"\$/\\1/p" "$source_dir/app/version.h"
}
quillet_version=$(version_of QUILLET_VERSION_TEXT)
fendrel_version=$(version_of FENDREL_VERSION_TEXT)
quillet_numbers=$(version_of QUILLET_VERSION_DOTTED)
if [ -z "$quillet_version" ] || [ -z "$fendrel_version" ] || [ -z "$quillet_numbers" ]; then
  echo "build_packages: no versions found in app/version.h" >&2
  exit 1
fi
# The decoder the programs run for compressed sources (decoder/CMakeLists.txt
# puts these beside it); installer.nsi names the same files.
decoder_files=(sourcedec.exe libmpg123-0.dll libogg-license.txt libflac-license.txt libvorbis-license.txt
               opus-license.txt opusfile-license.txt libmpg123-license.txt libebur128-license.txt
               avformat-59.dll avcodec-59.dll avutil-57.dll swresample-4.dll ffmpeg-license.txt)
for file in quillet.exe fendrel.exe quilletc.exe fendrelc.exe lame.exe lame-license.txt "${decoder_files[@]}"; do
  [ -f "$bin_dir/$file" ] || { echo "build_packages: $bin_dir/$file is missing" >&2; exit 1; }
done
base="Quillet-$quillet_version-Fendrel-$fendrel_version"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The readme in Windows line endings, for Notepad.
sed 's/$/\r/' "$source_dir/packaging/readme.txt" >"$work/readme.txt"

# Portable zip: one folder with both programs, LAME, the decoder and the readme.
mkdir "$work/$base"
cp "$bin_dir/quillet.exe" "$bin_dir/fendrel.exe" "$bin_dir/quilletc.exe" "$bin_dir/fendrelc.exe" "$bin_dir/lame.exe" "$bin_dir/lame-license.txt" "$work/readme.txt" \
  "$work/$base/"
for file in "${decoder_files[@]}"; do
  cp "$bin_dir/$file" "$work/$base/"
done
rm -f "$out_dir/$base-portable.zip"
(cd "$work" && zip -q -X -r "$out_dir/$base-portable.zip" "$base")
echo "build_packages: $out_dir/$base-portable.zip"

makensis -V2 -NOCD \
  "-DSOURCE_DIR=$source_dir" \
  "-DBIN_DIR=$bin_dir" \
  "-DREADME=$work/readme.txt" \
  "-DOUT_FILE=$out_dir/$base-setup.exe" \
  "-DQUILLET_VERSION=$quillet_version" \
  "-DFENDREL_VERSION=$fendrel_version" \
  "-DPRODUCT_VERSION=$quillet_numbers" \
  "$source_dir/packaging/installer.nsi"
echo "build_packages: $out_dir/$base-setup.exe"
