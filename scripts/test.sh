#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; prints ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Page tests keep their npm packages beside them, pinned by a lock file.
for lock in tests/*/package-lock.json; do
  [ -e "$lock" ] || continue
  (cd "$(dirname "$lock")" && npm ci --silent --no-audit --no-fund)
done
bash scripts/build.sh -DKORVANA_TESTS=ON -DKORVANA_BENCHMARKS=ON
(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
# The Windows facilities, cross-built and run under Wine.
bash scripts/windows-test.sh
# The fuzz targets of every reader of outside input, a short run over their seeds.
bash scripts/fuzz.sh smoke
