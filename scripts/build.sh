#!/usr/bin/env bash
# Configures (Ninja, mingw-w64 cross toolchain) and builds everything into
# build/: the programs, the tools and the tests, all executables in build/bin.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake -S . -B build -G Ninja
cmake --build build
