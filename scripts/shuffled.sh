#!/usr/bin/env bash
# Runs every GoogleTest binary of a build's default suite as one process, its
# cases in a shuffled order, once per seed. CTest runs each case in a process
# of its own, so a case that depends on what an earlier case of the same
# binary left behind (a process-wide registration, a global switch) passes
# there and fails here. Prints each binary that fails, with its seed and its
# failed cases, and exits with 1 then.
#   scripts/shuffled.sh [build folder] [seed ...]   (default: build, seed 1)
# FENBA_JOBS binaries run at once (default: one per processor); a binary is
# stopped after FENBA_SHUFFLED_TIMEOUT seconds (default 1800); binaries whose
# file names match the extended regular expression FENBA_SHUFFLED_SKIP are
# left out.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
[ $# -gt 0 ] && shift
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=(1)
jobs="${FENBA_JOBS:-$(nproc)}"
export FENBA_SHUFFLED_TIMEOUT="${FENBA_SHUFFLED_TIMEOUT:-1800}"

# The binaries of the default suite, as CTest runs them (each case in its
# binary's folder).
mapfile -t binaries < <(ctest --test-dir "$build" -N -V -LE slow 2>/dev/null |
  sed -n 's/^[0-9]*: Test command: \([^ ]*\) "--gtest_filter=.*/\1/p' | sort -u |
  while read -r binary; do
    [ -n "${FENBA_SHUFFLED_SKIP:-}" ] && [[ "$(basename "$binary")" =~ $FENBA_SHUFFLED_SKIP ]] && continue
    echo "$binary"
  done)
if [ ${#binaries[@]} -eq 0 ]; then
  echo "shuffled: no GoogleTest binaries in '$build'" >&2
  exit 1
fi

one() {
  local binary=$1 seed=$2 log
  log=$(mktemp)
  if (cd "$(dirname "$binary")" &&
    timeout --foreground "$FENBA_SHUFFLED_TIMEOUT" "$binary" --gtest_shuffle --gtest_random_seed="$seed" \
      >"$log" 2>&1); then
    rm -f "$log"
    return 0
  fi
  echo "FAILED: $binary --gtest_shuffle --gtest_random_seed=$seed"
  grep '^\[  FAILED  \] .* ms)$' "$log" | sed 's/^/  /' || tail -5 "$log" | sed 's/^/  /'
  rm -f "$log"
  return 1
}
export -f one

for seed in "${seeds[@]}"; do
  for binary in "${binaries[@]}"; do printf '%s\0%s\0' "$binary" "$seed"; done
done | xargs -0 -n 2 -P "$jobs" bash -c 'one "$0" "$1"' && status=0 || status=1
if [ "$status" -ne 0 ]; then
  echo "shuffled: a binary failed as one process in a shuffled order (above)" >&2
  exit 1
fi
echo "Shuffled: ${#binaries[@]} binaries, seeds ${seeds[*]}, each as one process."
