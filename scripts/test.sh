#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# Cases labelled "slow" are left out; run them with: ctest --test-dir build -L slow
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" -LE slow
