#!/usr/bin/env bash
# Installs what is missing, checks that every source is formatted as its
# .clang-format says, builds with warnings as errors and runs the whole test
# suite; then builds every subsystem with clang into ./build-fuzz, the fuzz
# targets among them, and gives each fuzz target a short run from its seed
# corpus.
# Cases labelled "slow" are left out; run them with: ctest --test-dir build -L slow
# FENBA_JOBS sets how many jobs build and test at once (default: one per
# processor).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${FENBA_JOBS:-$(nproc)}"
export FENBA_JOBS="$jobs"

scripts/deps.sh
scripts/format.sh --check
scripts/build.sh -DFENBA_WERROR=ON
ctest --test-dir build --output-on-failure --parallel "$jobs" -LE slow

# Every subsystem with clang, so that no error only clang sees can hide; the
# tests are built by gcc already and stay out.
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFENBA_FUZZ=ON -DFENBA_BUILD_TESTS=OFF -DFENBA_BUILD_BENCH=OFF -DFENBA_WERROR=ON >/dev/null
cmake --build build-fuzz --parallel "$jobs"
ctest --test-dir build-fuzz --output-on-failure --parallel "$jobs" -L fuzz
