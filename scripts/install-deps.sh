#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need, when
# any is missing: the mingw-w64 cross compiler, CMake and Ninja, GoogleTest's
# sources, Wine (64-bit only), Xvfb, LAME, SoX, ImageMagick, xdotool, ccache,
# twm (the benchmark's window manager), NSIS and zip for the installer and
# the portable zip, mutagen (an independent reader of the ID3 tags), clang
# with its fuzzer runtime for the native fuzz targets, and the reference
# decoders the decoder's test compares with (flac, vorbis-tools, opus-tools,
# mpg123), and loudgain, which the ReplayGain test compares with; nasm for
# FFmpeg's build; wavpack, musepack-tools and AtomicParsley, which make and
# tag the test's WavPack, Musepack and M4A files; shntool, whose split of a
# disc image by its cue sheet the track jobs are compared with. Then it
# builds what the programs ship from Debian's source packages, once into build/third_party: lame.exe (scripts/build-lame.sh) and the
# libraries of sourcedec.exe (scripts/build-decoders.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 xvfb googletest
          lame sox flac vorbis-tools opus-tools mpg123 imagemagick xdotool ccache twm nsis zip python3-mutagen loudgain clang ffmpeg
          libclang-rt-14-dev nasm wavpack musepack-tools atomicparsley shntool
          dpkg-dev make patch pkg-config)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  run_as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "install-deps: run as root to install: ${missing[*]}" >&2
      exit 1
    fi
    run_as_root=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${run_as_root[@]}" apt-get update
  "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

bash scripts/build-lame.sh
bash scripts/build-decoders.sh
bash scripts/build-ffmpeg.sh
