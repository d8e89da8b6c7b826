#!/usr/bin/env bash
# Installs what is missing, builds, and runs all tests under Wine.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh
bash scripts/build.sh
cd build
ctest --output-on-failure --no-tests=error
