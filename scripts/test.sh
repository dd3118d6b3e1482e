#!/usr/bin/env bash
# Installs what is missing, checks that every source is formatted as its
# .clang-format says, builds with warnings as errors and runs the whole test
# suite; then builds the fuzz targets with clang into ./build-fuzz and gives
# each a short run from its seed corpus.
# Cases labelled "slow" are left out; run them with: ctest --test-dir build -L slow
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/format.sh --check
scripts/build.sh -DFENBA_WERROR=ON
ctest --test-dir build --output-on-failure --parallel "$(nproc)" -LE slow

cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFENBA_FUZZ=ON -DFENBA_BUILD_TESTS=OFF -DFENBA_BUILD_BENCH=OFF -DFENBA_WERROR=ON >/dev/null
cmake --build build-fuzz --target fuzzers --parallel "$(nproc)"
ctest --test-dir build-fuzz --output-on-failure --parallel "$(nproc)" -L fuzz
