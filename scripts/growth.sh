#!/usr/bin/env bash
# The growth guard: runs every benchmark whose name ends in "Guard" (small
# sizes, each repetition timing the sizes side by side) and fails when the
# median of a growth counter over the repetitions (ratio_<name> with
# "growth" in the name) is above its target (target_<name>), or when a guard
# fails or gives no verdict. A target is the cut itself: the guards take
# enough repetitions, and a least time of several runs where a machine's
# load would blur a ratio, for the median to hold still on a loaded
# machine. Only sizes within one run are compared, never a time against a
# fixed one. Takes the build folder (default ./build) with its benchmarks
# built.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

shopt -s nullglob
failed=0
found=0
for bench in "$build"/bench/*/*; do
  [[ -f "$bench" && -x "$bench" ]] || continue
  guards="$("$bench" --benchmark_list_tests --benchmark_filter='Guard(/|$)' 2>/dev/null || true)"
  [[ -n "$guards" ]] || continue
  found=1
  log="$(mktemp)"
  if ! "$bench" --benchmark_filter='Guard(/|$)' >"$log" 2>&1; then
    cat "$log" >&2
    echo "growth guard: $bench failed" >&2
    failed=1
  fi
  # Verdict lines: "<name>  ratio_<counter> <median> (median of n: ...)  target <t>  met".
  if ! awk -v bench="$bench" '
      /^Verdicts against the targets/ { verdicts = 1; next }
      verdicts && $2 ~ /^ratio_/ && $2 ~ /growth/ {
        seen++
        if ($3 == "failed:" || $3 == "no") { print "growth guard: " bench ": " $0 > "/dev/stderr"; bad = 1; next }
        target = ""
        for (i = 4; i < NF; ++i) if ($i == "target") target = $(i + 1)
        # The verdict itself compares the median, unrounded, with the target.
        if (target == "" || $NF != "met") {
          print "growth guard: " bench ": " $1 " " $2 " " $3 " is above its target " target > "/dev/stderr"
          bad = 1
        } else {
          print "growth guard: " $1 " " $2 " " $3 " (target " target ")"
        }
      }
      END { if (!seen) { print "growth guard: " bench " reported no growth counter" > "/dev/stderr"; bad = 1 } exit bad }
    ' "$log"; then
    failed=1
  fi
  rm -f "$log"
done
if [[ "$found" -eq 0 ]]; then
  echo "growth guard: no guard benchmark under $build/bench" >&2
  exit 1
fi
exit "$failed"
