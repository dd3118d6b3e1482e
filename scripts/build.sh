#!/usr/bin/env bash
# Installs what is missing and builds everything (Release) into ./build,
# FENBA_JOBS jobs at once (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build --parallel "${FENBA_JOBS:-$(nproc)}"
