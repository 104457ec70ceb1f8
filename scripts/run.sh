#!/usr/bin/env bash
# Installs what is needed, builds, and starts Korvana Workspace on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DKORVANA_TESTS=OFF -DKORVANA_BENCHMARKS=OFF
exec build/korvana-workspace "$@"
