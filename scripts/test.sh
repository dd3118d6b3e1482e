#!/usr/bin/env bash
# Installs what is missing, checks that every source is formatted as its
# .clang-format says, builds with warnings as errors and runs the whole test
# suite, then each test binary as one process in a shuffled order
# (scripts/shuffled.sh) and the growth guard of the benchmarks
# (scripts/growth.sh); then
# builds every subsystem with clang into ./build-fuzz, the fuzz targets among
# them, and gives each fuzz target a short run from its seed corpus; last,
# runs the suite again built with the sanitizers into ./build-san.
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
# Each test binary once more as one process, its cases shuffled, so that no
# case depends on what another left behind (the long binaries of arithgen's
# cores and of the polynomial cache's certification aside).
FENBA_SHUFFLED_SKIP='^(arithgen_table_tests|arithgen_oracle_tests|arithgen_tests|polycache_certify_tests)$' \
  scripts/shuffled.sh build 1
# The growth of the benchmarks with a guard, sizes within one run compared.
scripts/growth.sh build

# Every subsystem with clang, so that no error only clang sees can hide; the
# tests are built by gcc already and stay out.
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFENBA_FUZZ=ON -DFENBA_BUILD_TESTS=OFF -DFENBA_BUILD_BENCH=OFF -DFENBA_WERROR=ON >/dev/null
cmake --build build-fuzz --parallel "$jobs"
ctest --test-dir build-fuzz --output-on-failure --parallel "$jobs" -L fuzz

# The whole default suite once more with AddressSanitizer and
# UndefinedBehaviorSanitizer, leaks included, in ./build-san: the first report
# stops its test, whose output (printed below by ctest) holds the report.
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O1 -g" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g" -DFENBA_SANITIZE=ON -DFENBA_BUILD_BENCH=OFF >/dev/null
cmake --build build-san --parallel "$jobs"
# The run time's guess at where a dynamically loaded module's thread-local
# block begins takes a heap block that lies 16 bytes past a page for a block
# of its own kind, reads the allocator's header before it as that block's
# start and size, and the leak check at exit then crashes on the range
# ("Tracer caught signal 11"). Such blocks are left untracked: what only
# they point to is reported as a leak instead.
if ! ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:intercept_tls_get_addr=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-san --output-on-failure --parallel "$jobs" -LE slow; then
  echo "The sanitizer run failed: the report is in the failed test's output above;" \
    "rerun one test with: ctest --test-dir build-san -V -R <name>" >&2
  exit 1
fi
