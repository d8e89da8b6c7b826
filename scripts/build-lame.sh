#!/usr/bin/env bash
# Builds lame.exe, the LAME encoder that ships beside quillet, from Debian's
# own source package (its patches applied), cross-compiled with mingw-w64 and
# linked statically: one executable, no DLLs. With its MP3 input decoder, so
# that --mp3input works. Built once into build/third_party and reused:
#
#   bash scripts/build-lame.sh        -> build/third_party/lame/lame.exe
#
# Debian's own build reads its input through libsndfile; this one uses LAME's
# built-in WAV/AIFF reader, so it needs no further library. Our own files for
# it are in scripts/lame: patches turn on the front end's wide command
# line and file names for mingw, keep the quantizer on the routine
# Debian's x86-64 build uses, so that the MP3 files equal Debian's byte for
# byte, and read a WAV stream on standard input in large blocks; a serve
# mode (lame.exe --serve) encodes job after job in one process, each job
# given as a line of arguments on standard input (the protocol is described
# in the patch, serve-mode.patch). stack_guard.c sets the stack protector
# up without the cryptographic provider that libssp loads at every start.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)

version=3.100-6  # Debian 12's lame source package
third_party="$root/build/third_party"
out="$third_party/lame"
# The stamp names the patches too, so that a changed patch builds again.
stamp="$out/.built-$version-$(cat scripts/lame/* scripts/build-lame.sh | md5sum | cut -c1-12)"
if [ -f "$stamp" ] && [ -f "$out/lame.exe" ]; then
  exit 0
fi

bash scripts/debian-source.sh lame "$version" "$third_party"
work="$third_party/lame-build"
source_tree="$work/source"
rm -rf "$work" "$out"
mkdir -p "$work/objects" "$out"
cp -a "$third_party/lame-${version%-*}" "$source_tree"
for fix in "$root"/scripts/lame/*.patch; do
  patch -d "$source_tree" -p1 --quiet <"$fix"
done

# Debian's compiler flags, less what only an ELF target knows; configure adds
# LAME's own optimisation flags after them, as in Debian's build.
flags="-O2 -fstack-protector-strong -Wformat -Werror=format-security"
link_flags="-static -static-libgcc -fstack-protector-strong"
cd "$work/objects"
x86_64-w64-mingw32-gcc-posix -O2 -fno-stack-protector -c "$root/scripts/lame/stack_guard.c" -o stack_guard.o
echo "build-lame: configuring lame $version for Windows"
"$source_tree/configure" --host=x86_64-w64-mingw32 --disable-shared --enable-static \
  --disable-rpath --disable-gtktest --disable-mp3x --enable-decoder --with-fileio=lame \
  CC=x86_64-w64-mingw32-gcc-posix CFLAGS="$flags" LDFLAGS="$link_flags" >configure.log 2>&1 ||
  { tail -n 30 configure.log >&2; echo "build-lame: configure failed (build/third_party/lame-build/objects/configure.log)" >&2; exit 1; }
echo "build-lame: compiling"
# The frontend starts at wmain (wide arguments, Unicode file names); libtool
# passes "-static" on only as "-all-static". lame.exe is linked once more
# with our stack guard (LIBS would reach the libraries' links too).
make -j"$(nproc)" LDFLAGS="$link_flags -all-static -municode" >make.log 2>&1 &&
  rm frontend/lame.exe && make -C frontend lame.exe LDFLAGS="$link_flags -all-static -municode" \
    LIBS="$work/objects/stack_guard.o" >>make.log 2>&1 ||
  { tail -n 30 make.log >&2; echo "build-lame: make failed (build/third_party/lame-build/objects/make.log)" >&2; exit 1; }
x86_64-w64-mingw32-strip -o "$out/lame.exe" frontend/lame.exe
cp "$source_tree/COPYING" "$out/COPYING"
rm -rf "$work"
touch "$stamp"
echo "build-lame: $out/lame.exe"
