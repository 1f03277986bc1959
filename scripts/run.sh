#!/usr/bin/env bash
# Set-up, release build, and start the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release
exec ./build/linux-release/vorlane "$@"
