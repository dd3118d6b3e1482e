#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the bundled
# example (examples/arithgen/fpsqrt_single.args): the core generator arithgen
# builds the correctly rounded single-precision square-root core into
# out/fpsqrt_single/ (its VHDL, test bench, stimulus and response files and
# report), GHDL runs the test bench, and a second arithgen run evaluates the
# accuracy of GHDL's responses (scripts/check-example.sh). Ends with status 1,
# naming the check, when GHDL fails (its analysis, elaboration or run ends
# with a status other than 0), finds a mismatch or gives no result or the
# evaluation finds an error beyond the budget. Only arithgen and what it needs
# are built; scripts/test.sh builds everything.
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

# The test bench in GHDL; it writes the core's outputs to <name>_xOut.stm.sim
# and its verdict into simulation.log, and GHDL's status of each step goes
# into ghdl.status, which the check reads: a bench that finds mismatches
# also ends GHDL with a failure.
../scripts/simulate-example.sh "$name"

../scripts/check-example.sh "$arithgen" "$name" "${args[@]}"
