#!/usr/bin/env bash
# Builds FFmpeg's libraries for sourcedec.exe, which decodes M4A (AAC, ALAC),
# WMA (1, 2, Pro, Lossless), WavPack, Monkey's Audio, TTA and Musepack
# sources through them: Debian 12's own source package (its patches
# applied), cross-compiled with mingw-w64. Built once into build/third_party
# and reused:
#
#   bash scripts/build-ffmpeg.sh    -> build/third_party/ffmpeg/
#        include/   libavformat, libavcodec, libavutil and libswresample's headers
#        lib/       their import libraries, and delay-import ones (lib*.delay.a):
#                   sourcedec loads the DLLs only for a source that needs them
#        bin/       avformat-59.dll, avcodec-59.dll, avutil-57.dll, swresample-4.dll
#        licences/  FFmpeg's licence (the LGPL 2.1), as shipped beside the DLLs
#
# FFmpeg is under the LGPL 2.1 or later as built here: nothing GPL or nonfree
# is enabled, and the libraries stay DLLs that a user can replace. Only what
# these sources need is built: the demuxers of MP4, ASF, WavPack, Monkey's
# Audio, TTA and Musepack, their audio decoders and the AAC parser; no
# programs, devices, filters, protocols, network, encoders or other formats,
# and nothing found on the build machine (no zlib, iconv, ...).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)

package=ffmpeg version=7:5.1.9-0+deb12u1
third_party="$root/build/third_party"
out="$third_party/ffmpeg"
stamp="$out/.built-$( (echo "$package $version"; cat scripts/build-ffmpeg.sh) | md5sum | cut -c1-12)"
if [ -f "$stamp" ] && [ -f "$out/bin/avcodec-59.dll" ]; then
  exit 0
fi

bash scripts/debian-source.sh "$package" "$version" "$third_party"
echo "build-ffmpeg: $package $version"
work="$third_party/ffmpeg-build"
log="$work/ffmpeg.log"
rm -rf "$work" "$out"
mkdir -p "$work" "$out/licences"
upstream=${version#*:}
upstream=${upstream%-*}

run() {  # run COMMAND...: a step of the build, its output in the log
  "$@" >>"$log" 2>&1 || {
    tail -n 30 "$log" >&2
    echo "build-ffmpeg: failed: $* (log: ${log#"$root"/})" >&2
    exit 1
  }
}

host=x86_64-w64-mingw32
cd "$work"
# Out of the source tree: the unpacked tree stays as Debian's.
run "$third_party/$package-$upstream/configure" \
  --prefix="$out" --target-os=mingw32 --arch=x86_64 --cross-prefix=$host- --cc=$host-gcc-posix \
  --enable-shared --disable-static --extra-ldflags="-static-libgcc -static" \
  --disable-autodetect --disable-programs --disable-doc --disable-debug --disable-network \
  --disable-avdevice --disable-avfilter --disable-swscale --disable-postproc \
  --disable-everything \
  --enable-demuxer=mov,asf,wv,ape,tta,mpc,mpc8 \
  --enable-decoder=aac,alac,wmav1,wmav2,wmapro,wmalossless,wavpack,ape,tta,mpc7,mpc8 \
  --enable-parser=aac
run make -j2  # the machine's two cores, shared with other builds
run make install
cp "$third_party/$package-$upstream/COPYING.LGPLv2.1" "$out/licences/ffmpeg-license.txt"
rm -f "$out"/bin/*.lib  # import libraries for other compilers
for def in "$out"/lib/*.def; do
  dll=$(basename "${def%.def}").dll
  run $host-dlltool --input-def "$def" --dllname "$dll" --output-delaylib "$out/lib/lib${dll%-*}.delay.a"
done
for dll in "$out"/bin/*.dll; do
  $host-strip --strip-unneeded "$dll"
done
touch "$stamp"
