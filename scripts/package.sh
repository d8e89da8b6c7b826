#!/usr/bin/env bash
# Installs what is missing, builds, and makes the two downloads in build/dist/:
# the portable zip (both programs and a readme) and the setup program.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh
bash scripts/build.sh
bash packaging/build_packages.sh build/bin build/dist
