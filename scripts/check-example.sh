#!/usr/bin/env bash
# The checks of the main job on a core that arithgen built with its test
# bench and GHDL simulated (scripts/simulate-example.sh): GHDL's own status
# (each of its steps must have ended with 0), GHDL's verdict (its log must
# hold the test bench's result line, with no mismatch), and the accuracy
# evaluation of the simulated responses against the reference model (no
# error beyond the budget). Prints the summary; ends with status 1, each
# failed check named on standard error, when one failed.
# Usage: scripts/check-example.sh ARITHGEN CORE_FOLDER ARGUMENT...
#   CORE_FOLDER is the folder arithgen made for the core (named after
#   -name), holding generation.log (arithgen's output), <name>_report.txt,
#   <name>_xIn.stm, GHDL's responses <name>_xOut.stm.sim, its log
#   simulation.log and its steps' statuses ghdl.status; the arguments are
#   the core's command line, which the evaluation repeats. The evaluation's
#   output goes into accuracy.log and its report into <name>_accuracy.txt.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: scripts/check-example.sh ARITHGEN CORE_FOLDER ARGUMENT..." >&2
  exit 2
fi
arithgen=$1
folder=$(cd "$2" && pwd)
shift 2
name=$(basename "$folder")
cd "$(dirname "$folder")"
failures=()

cases=$(sed -n 's/^ Finished generating testbench having \([0-9]*\) test cases.*/\1/p' "$name/generation.log")
budget=$(sed -n 's/^@error \([0-9.]*\)@$/\1/p' "$name/${name}_report.txt")
fraction=$(sed -n 's/^@outPort 0 fp[a-z]* [0-9]* \([0-9]*\)@$/\1/p' "$name/${name}_report.txt")

# GHDL's own status: a bench that fails (an assertion, a record too many)
# fails whatever it printed before, and a core that does not analyse or
# elaborate has no result.
for step in analysis elaboration run; do
  status=$(sed -n "s/^$step \([0-9]*\)\$/\1/p" "$name/ghdl.status" 2>/dev/null) || true
  if [ -z "$status" ]; then
    failures+=("GHDL's $step has no status (see $folder/ghdl.status)")
    break
  elif [ "$status" != 0 ]; then
    failures+=("GHDL's $step ended with status $status (see $folder/simulation.log)")
    break
  fi
done

# GHDL's verdict: the test bench's last line "<bench>: N cycles, M mismatches".
mismatches=$(grep -o '[0-9]* cycles, [0-9]* mismatches' "$name/simulation.log" | tail -1 | sed 's/.*, //') || true
if [ -z "$mismatches" ]; then
  failures+=("GHDL gave no result (see $folder/simulation.log)")
elif [ "${mismatches%% *}" != 0 ]; then
  failures+=("GHDL found $mismatches against the accepted values")
fi

# The responses replayed through the reference model at 1000 bits.
evaluated=0
"$arithgen" -noFileGenerate "$@" -evaluateAccuracy "$name/${name}_xIn.stm" "$name/${name}_xOut.stm.sim" \
  >"$name/accuracy.log" 2>&1 || evaluated=$?
sed -n '/^@@start/,/^@@end/p' "$name/accuracy.log" >"$name/${name}_accuracy.txt"
failed=$(sed -n 's/^@out [0-9]* #failed[A-Za-z]* \([0-9]*\) times@$/\1/p' "$name/${name}_accuracy.txt" |
  awk '{ s += $1 } END { print s + 0 }')
worst=$(sed -n 's/^@m[pn]ue out 0 \(-\?[0-9.]*\)@$/\1/p' "$name/${name}_accuracy.txt" | tr -d '-' | sort -g | tail -1)
relative=$(sed -n 's/^@m[pn]re out 0 [^ ]* \(-\?[0-9.]*\)@$/\1/p' "$name/${name}_accuracy.txt" | tr -d '-' |
  sort -g | tail -1)
if [ "$evaluated" -ne 0 ] || ! [ -s "$name/${name}_accuracy.txt" ]; then
  failures+=("the accuracy evaluation did not run through (status $evaluated; see $folder/accuracy.log)")
elif [ "$failed" -ne 0 ]; then
  noun=errors
  [ "$failed" -eq 1 ] && noun=error
  failures+=("the accuracy evaluation found $failed $noun beyond the budget of $budget ulp")
fi

echo
echo "Core:        $folder ($name.vhd, ${name}_tb.vhd, ${name}_xIn.stm, ${name}_xOut.stm)"
echo "Report:      $folder/${name}_report.txt"
echo "Test cases:  $cases"
echo "GHDL:        ${mismatches:-no result} against the accepted values"
echo "Accuracy:    $folder/${name}_accuracy.txt"
echo "Errors:      $failed beyond the budget of $budget ulp"
echo "Max error:   ${worst:-none} ulp of the result (relative: ${relative:-none} in units of 2^-$fraction)"
if [ ${#failures[@]} -gt 0 ]; then
  for failure in "${failures[@]}"; do echo "FAILED: $failure" >&2; done
  exit 1
fi
