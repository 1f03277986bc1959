#!/usr/bin/env bash
# Builds the release preset and prints every benchmark's figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release
for b in build/linux-release/bench/*; do
  [[ -x "$b" && -f "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b"
done
if [[ -f ui/package.json ]]; then
  echo "== page bundle"
  (cd ui && npx vite build --logLevel warn && npm run --silent bench)
fi
echo "== desktop"
python3 bench/desktop/desktop_bench.py build/linux-release
echo "== desktop vault"
python3 bench/desktop/vault_bench.py build/linux-release
echo "== main-loop stalls"
# The clipboard owner is the x11 tests' GTK helper, built by the debug preset.
python3 bench/desktop/stall_bench.py build/linux-release build/linux-debug
