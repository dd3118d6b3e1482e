#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite; then builds
# the fuzz targets with clang into ./build-fuzz and gives each a short run
# from its seed corpus.
# Cases labelled "slow" are left out; run them with: ctest --test-dir build -L slow
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" -LE slow

cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFENBA_FUZZ=ON -DFENBA_BUILD_TESTS=OFF -DFENBA_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzzers --parallel "$(nproc)"
ctest --test-dir build-fuzz --output-on-failure --parallel "$(nproc)" -L fuzz
