#!/usr/bin/env bash
# Builds the libraries of sourcedec.exe, the decoder that ships beside each
# program and turns a FLAC, Ogg Vorbis, Opus or MP3 source into WAV: Debian's
# own source packages (their patches applied), cross-compiled with mingw-w64.
# Built once into build/third_party and reused:
#
#   bash scripts/build-decoders.sh    -> build/third_party/decoders/
#        include/   the libraries' headers
#        lib/       libogg, libFLAC, libvorbis, libvorbisfile, libopus,
#                   libopusfile and libebur128 as static libraries, libmpg123's import
#                   library, and libstack_guard.a (below)
#        bin/       libmpg123-0.dll
#        licences/  one licence text per library, as shipped beside the DLL
#
# libogg, libFLAC, libvorbis, libopus and opusfile are under BSD-style
# licences, libebur128 (the loudness of the check's measurement) under the
# MIT licence; they are linked into sourcedec.exe. libmpg123 is under the LGPL, so
# it stays a DLL of its own that a user can replace: only the library, with
# no audio output of its own (its programs, libout123 and libsyn123 are not
# built). Only the C libraries are built: no programs, examples,
# documentation, libFLAC++, HTTP streams in opusfile, or output modules.
#
# Compiler flags are Debian's, less what only an ELF target knows, and less
# _FORTIFY_SOURCE: mingw keeps its checked functions in libssp. The stack
# protector stays; scripts/lame/stack_guard.c takes libssp's place, as in
# LAME's build, so that no start of the decoder loads the cryptographic
# provider that libssp's set-up would load. It is linked into the DLL here
# and into sourcedec.exe from lib/libstack_guard.a.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)

# Debian 12's source packages.
packages=(
  "libogg 1.3.5-3"
  "flac 1.4.2+ds-2"
  "libvorbis 1.3.7-1"
  "opus 1.3.1-3"
  "opusfile 0.12-4"
  "mpg123 1.31.2-1+deb12u1"
  "libebur128 1.2.6-1"
)
third_party="$root/build/third_party"
out="$third_party/decoders"
stamp="$out/.built-$( (printf '%s\n' "${packages[@]}"; cat scripts/build-decoders.sh scripts/lame/stack_guard.c) |
  md5sum | cut -c1-12)"
if [ -f "$stamp" ] && [ -f "$out/bin/libmpg123-0.dll" ]; then
  exit 0
fi

for entry in "${packages[@]}"; do
  read -r package version <<<"$entry"
  bash scripts/debian-source.sh "$package" "$version" "$third_party"
done

work="$third_party/decoders-build"
rm -rf "$work" "$out"
mkdir -p "$work" "$out/include" "$out/lib" "$out/bin" "$out/licences"

host=x86_64-w64-mingw32
flags="-O2 -fstack-protector-strong -Wformat -Werror=format-security"
link_flags="-static-libgcc -fstack-protector-strong"
jobs=-j2  # the machine's two cores, shared with other builds
export PKG_CONFIG_LIBDIR="$out/lib/pkgconfig" PKG_CONFIG_PATH=

x86_64-w64-mingw32-gcc-posix -O2 -fno-stack-protector -c scripts/lame/stack_guard.c -o "$work/stack_guard.o"
x86_64-w64-mingw32-ar rcs "$out/lib/libstack_guard.a" "$work/stack_guard.o"

# run LOG COMMAND...: runs a step of a build, its output in the log; a
# failure shows the end of the log and where it is.
run() {
  local log=$1
  shift
  "$@" >>"$log" 2>&1 || {
    tail -n 30 "$log" >&2
    echo "build-decoders: failed: $* (log: ${log#"$root"/})" >&2
    exit 1
  }
}

# start PACKAGE VERSION: a fresh copy of the unpacked source to build in.
start() {
  local upstream=${2%-*}
  echo "build-decoders: $1 $2"
  cp -a "$third_party/$1-$upstream" "$work/$1"
  cd "$work/$1"
}

configure() {  # configure LOG OPTIONS...
  local log=$1
  shift
  run "$log" ./configure --host=$host --prefix="$out" --disable-shared --enable-static \
    --disable-dependency-tracking CC=$host-gcc-posix CFLAGS="$flags" LDFLAGS="$link_flags" "$@"
}

start libogg 1.3.5-3
configure "$work/libogg.log"
run "$work/libogg.log" make $jobs install
cp COPYING "$out/licences/libogg-license.txt"

start flac 1.4.2+ds-2
# Debian's options, with Ogg FLAC through our libogg.
configure "$work/flac.log" --disable-rpath --enable-sse --disable-cpplibs --disable-programs --disable-examples \
  --disable-doxygen-docs --disable-xmms-plugin --disable-oggtest --with-ogg="$out" --without-libiconv-prefix \
  --disable-stack-smash-protection --disable-fortify-source --disable-version-from-git
run "$work/flac.log" make $jobs -C src/libFLAC install
run "$work/flac.log" make $jobs -C include install
cp COPYING.Xiph "$out/licences/libflac-license.txt"

start libvorbis 1.3.7-1
configure "$work/libvorbis.log" --with-ogg="$out" --disable-oggtest --disable-docs --disable-examples
run "$work/libvorbis.log" make $jobs -C lib install
run "$work/libvorbis.log" make $jobs -C include install
run "$work/libvorbis.log" make install-pkgconfigDATA
cp COPYING "$out/licences/libvorbis-license.txt"

start opus 1.3.1-3
# As Debian's build (custom modes, hardening); the stack protector comes with
# our flags, and _FORTIFY_SOURCE set to 0 keeps configure from adding it.
configure "$work/opus.log" --enable-custom-modes --disable-doc --disable-extra-programs --disable-stack-protector \
  CPPFLAGS=-D_FORTIFY_SOURCE=0
run "$work/opus.log" make $jobs install
cp COPYING "$out/licences/opus-license.txt"

start opusfile 0.12-4
configure "$work/opusfile.log" --disable-http --disable-examples --disable-doc
run "$work/opusfile.log" make $jobs install
cp COPYING "$out/licences/opusfile-license.txt"

start mpg123 1.31.2-1+deb12u1
# Debian's build as a DLL: all x86-64 decoders chosen at run time (the
# default CPU), gapless; no output modules (the library needs none). Only the
# library's own target is built; the DLL is linked with the stack guard.
run "$work/mpg123.log" ./configure --host=$host --prefix="$out" --enable-shared --disable-static \
  --disable-dependency-tracking --enable-lfs-alias --enable-modules=no --with-audio=dummy \
  --with-default-audio=dummy --enable-network=no \
  CC=$host-gcc-posix CFLAGS="$flags" LDFLAGS="$link_flags"
run "$work/mpg123.log" make $jobs src/libmpg123/libmpg123.la LDFLAGS="$link_flags -Wl,$work/stack_guard.o"
cp src/libmpg123/.libs/libmpg123-0.dll "$out/bin/"
cp src/libmpg123/.libs/libmpg123.dll.a "$out/lib/"
cp src/libmpg123/mpg123.h src/libmpg123/fmt123.h "$out/include/"
cp COPYING "$out/licences/libmpg123-license.txt"
$host-strip --strip-unneeded "$out/bin/libmpg123-0.dll"

start libebur128 1.2.6-1
# One C file; Debian builds it with CMake, which a cross build does not need.
# mingw has no <sys/queue.h>: the copy in the source takes its place, as
# the package's own build does where the system lacks it.
run "$work/libebur128.log" $host-gcc-posix $flags -Iebur128/queue -c ebur128/ebur128.c -o ebur128.o
run "$work/libebur128.log" $host-ar rcs "$out/lib/libebur128.a" ebur128.o
cp ebur128/ebur128.h "$out/include/"
cp COPYING "$out/licences/libebur128-license.txt"

cd "$root"
# What the packages install besides: documentation, m4 macros, libtool files.
rm -rf "$work" "$out/share" "$out"/lib/*.la
touch "$stamp"
echo "build-decoders: $out"
