#!/usr/bin/env bash
# Installs what is missing, checks that every source is formatted as its
# .clang-format says, builds with warnings as errors and runs the whole test
# suite; then builds every subsystem with clang into ./build-fuzz, the fuzz
# targets among them, and gives each fuzz target a short run from its seed
# corpus; last, runs the suite again built with the sanitizers into
# ./build-san.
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

# The whole default suite once more with AddressSanitizer and
# UndefinedBehaviorSanitizer, leaks included, in ./build-san: the first report
# stops its test, whose output (printed below by ctest) holds the report.
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O1 -g" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g" -DFENBA_SANITIZE=ON -DFENBA_BUILD_BENCH=OFF >/dev/null
cmake --build build-san --parallel "$jobs"
sanitized_suite() {
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-san --output-on-failure --parallel "$jobs" "$@" 2>&1 | tee build-san/suite.log
  return "${PIPESTATUS[0]}"
}
# The leak checker's own thread that stops the process at its exit now and
# then crashes under load ("Tracer caught signal 11"), after a test that
# passed; that is no report about this code. Only when every failed test
# ended so are the failed tests run once more.
only_tracer_crashes() {
  awk '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      current = ""
      if ($0 ~ /\*\*\*(Failed|Exception|Timeout)/) {
        current = $0; sub(/^.*Test +#[0-9]+: /, "", current); sub(/ .*/, "", current)
        failed[current] = 1
      }
      next
    }
    /^ *Start +[0-9]+: / || /^The following tests FAILED:/ { current = "" }
    current != "" && /LeakSanitizer has encountered a fatal error/ { crashed[current] = 1 }
    END { n = 0; for (t in failed) { n++; if (!(t in crashed)) exit 1 }; exit n == 0 }
  ' build-san/suite.log
}
if ! sanitized_suite -LE slow; then
  if ! only_tracer_crashes; then
    echo "The sanitizer run failed: the report is in the failed test's output above;" \
      "rerun one test with: ctest --test-dir build-san -V -R <name>" >&2
    exit 1
  fi
  echo "The leak checker crashed at the exit of a test that passed; its failed tests run once more." >&2
  if ! sanitized_suite --rerun-failed; then
    echo "The sanitizer run failed again: the report is in the failed test's output above." >&2
    exit 1
  fi
fi
