#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the bundled
# example (examples/arithgen/fpsqrt_single.args): the core generator arithgen
# builds the correctly rounded single-precision square-root core into
# out/fpsqrt_single/ (its VHDL, test bench, stimulus and response files and
# report), GHDL runs the test bench, and a second arithgen run evaluates the
# accuracy of GHDL's responses. Only arithgen and what it needs are built;
# scripts/test.sh builds everything.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh --target arithgen
arithgen="$(pwd)/build/cmd_tools/arithgen"
read -r -a args <<< "$(tr '\n' ' ' < examples/arithgen/fpsqrt_single.args)"
name=fpsqrt_single
mkdir -p out
cd out
rm -rf "$name"

# The core, its test bench and its stimuli; arithgen prints the
# machine-readable report between "@@start" and "@@end" on its standard
# output, which is kept as <name>_report.txt.
"$arithgen" -vsimToFile -printMachineReadable "${args[@]}" > "$name.generation.log"
mv "$name.generation.log" "$name/generation.log"
sed -n '/^@@start/,/^@@end/p' "$name/generation.log" > "$name/${name}_report.txt"
cases=$(sed -n 's/^ Finished generating testbench having \([0-9]*\) test cases.*/\1/p' "$name/generation.log")

# The test bench in GHDL; it writes the core's outputs to <name>_xOut.stm.sim.
(
  cd "$name"
  sources=("$name.vhd" "${name}_tb.vhd")
  [[ -f fenba_cells.vhd ]] && sources=(fenba_cells.vhd "${sources[@]}")
  ghdl -a --std=08 -frelaxed "${sources[@]}"
  ghdl -e --std=08 -frelaxed "${name}_tb"
  ghdl -r --std=08 -frelaxed "${name}_tb" > simulation.log 2>&1 || true
)
mismatches=$(grep -o '[0-9]* mismatches' "$name/simulation.log" | tail -1)

# The responses replayed through the reference model at 1000 bits.
"$arithgen" -noFileGenerate "${args[@]}" \
  -evaluateAccuracy "$name/${name}_xIn.stm" "$name/${name}_xOut.stm.sim" > "$name/accuracy.log"
sed -n '/^@@start/,/^@@end/p' "$name/accuracy.log" > "$name/${name}_accuracy.txt"
failed=$(sed -n 's/^@out 0 #failed[A-Za-z]* \([0-9]*\) times@$/\1/p' "$name/${name}_accuracy.txt" | awk '{ s += $1 } END { print s + 0 }')
budget=$(sed -n 's/^@error \([0-9.]*\)@$/\1/p' "$name/${name}_report.txt")
worst=$(sed -n 's/^@m[pn]ue out 0 \(-\?[0-9.]*\)@$/\1/p' "$name/${name}_accuracy.txt" | tr -d '-' | sort -g | tail -1)
relative=$(sed -n 's/^@m[pn]re out 0 [^ ]* \(-\?[0-9.]*\)@$/\1/p' "$name/${name}_accuracy.txt" | tr -d '-' | sort -g | tail -1)

echo
echo "Core:        $(pwd)/$name ($name.vhd, ${name}_tb.vhd, ${name}_xIn.stm, ${name}_xOut.stm)"
echo "Report:      $(pwd)/$name/${name}_report.txt"
echo "Test cases:  $cases"
echo "GHDL:        ${mismatches:-no result} against the accepted values"
echo "Accuracy:    $(pwd)/$name/${name}_accuracy.txt"
echo "Errors:      $failed beyond the budget of $budget ulp"
echo "Max error:   $worst ulp of the result (relative: $relative in units of 2^-23)"
