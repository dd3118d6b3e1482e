#!/usr/bin/env bash
# The main job's check (scripts/check-example.sh) on a small core that
# arithgen built and GHDL simulated (scripts/simulate-example.sh beside it):
# it passes the true responses, leaving the core's files as they were, and
# fails, naming the check, on a planted wrong response, on a GHDL log that
# reports mismatches and on one without a result, and on GHDL's own
# failures: a record too many, a bench that fails after its verdict line, a
# core that does not analyse and a bench that does not elaborate.
# Usage: example_check.sh ARITHGEN CHECK GHDL
set -euo pipefail
arithgen=$1
check=$2
ghdl=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
name=core
args=(-name "$name" -correctRounding -testbench 40 -randomTests FPSqrt 5 10)

"$arithgen" -vsimToFile -printMachineReadable "${args[@]}" >generation.log
mv generation.log "$name/"
sed -n '/^@@start/,/^@@end/p' "$name/generation.log" >"$name/${name}_report.txt"
simulate() { GHDL=$ghdl "$(dirname "$check")/simulate-example.sh" "$name"; }
simulate
cp "$name/${name}_xOut.stm.sim" good.sim
cp "$name/simulation.log" good.log
core_files=("$name.vhd" "${name}_tb.vhd" "${name}_xIn.stm" "${name}_xOut.stm")
for file in "${core_files[@]}"; do cp "$name/$file" "good.$file"; done
# Each of the core's files with its inode: a file replaced by the same text
# is rewritten all the same.
core_state() { for file in "${core_files[@]}"; do echo "$file $(stat -c %i "$name/$file") $(cksum <"$name/$file")"; done; }
before=$(core_state)

# Runs the check; sets status, keeps what it printed in out and err.
run_check() {
  status=0
  "$check" "$arithgen" "$name" "${args[@]}" >out 2>err || status=$?
}

fail() {
  echo "$1" >&2
  cat out err >&2
  exit 1
}

run_check
[ "$status" -eq 0 ] || fail "the true responses: status $status"
grep -q '^GHDL:        0 mismatches against the accepted values$' out || fail "the true responses: no GHDL verdict"
grep -q '^Errors:      0 beyond the budget of 0.50 ulp$' out || fail "the true responses: errors counted"
grep -q '^Test cases:  40$' out || fail "the true responses: no test cases counted"
# The evaluation repeats the core's command line, -testbench included,
# under -noFileGenerate: it writes nothing.
[ "$(core_state)" = "$before" ] || fail "the evaluation rewrote the core's files"

# One wrong response: the first fraction bit of the first valid response of
# a finite, nonzero result flipped, a quarter of its value off at least.
awk 'BEGIN { planted = 0 }
     !planted && $1 == "1" && substr($3, 2, 5) != "11111" && substr($3, 2, 5) != "00000" {
       $3 = substr($3, 1, 6) (substr($3, 7, 1) == "0" ? "1" : "0") substr($3, 8)
       $0 = " " $1 "  " $2 "  " $3 " "
       planted = 1
     }
     { print }' good.sim >"$name/${name}_xOut.stm.sim"
cmp -s good.sim "$name/${name}_xOut.stm.sim" && fail "no response to plant a wrong value into"
run_check
[ "$status" -eq 1 ] || fail "a wrong response: status $status"
grep -q '^FAILED: the accuracy evaluation found 1 error beyond the budget of 0.50 ulp$' err ||
  fail "a wrong response: not named"
cp good.sim "$name/${name}_xOut.stm.sim"

sed 's/ 0 mismatches/ 2 mismatches/' good.log >"$name/simulation.log"
run_check
[ "$status" -eq 1 ] || fail "GHDL's mismatches: status $status"
grep -q '^FAILED: GHDL found 2 mismatches against the accepted values$' err || fail "GHDL's mismatches: not named"

grep -v ' mismatches' good.log >"$name/simulation.log" || true
run_check
[ "$status" -eq 1 ] || fail "no GHDL result: status $status"
grep -q '^FAILED: GHDL gave no result' err || fail "no GHDL result: not named"

# GHDL's own failures, each planted into the core's files, simulated again,
# and named by the step that failed; the files are restored after each.
restore() {
  for file in "${core_files[@]}"; do cp "good.$file" "$name/$file"; done
}
ghdl_fails() {
  local what=$1 step=$2
  simulate
  run_check
  [ "$status" -eq 1 ] || fail "$what: status $status"
  grep -q "^FAILED: GHDL's $step ended with status [1-9]" err || fail "$what: not named"
  restore
}
tail -1 "good.${name}_xIn.stm" >>"$name/${name}_xIn.stm"
ghdl_fails "a record too many" run
sed -i '/ mismatches";$/a assert false report "planted failure" severity failure;' "$name/${name}_tb.vhd"
cmp -s "good.${name}_tb.vhd" "$name/${name}_tb.vhd" && fail "no verdict line to plant a failure after"
ghdl_fails "a failure after the verdict line" run
grep -q '^GHDL:        0 mismatches against the accepted values$' out || fail "the planted failure: no verdict before it"
echo "planted error" >>"$name/$name.vhd"
ghdl_fails "a core that does not analyse" analysis
sed -i "s/\b${name}_tb\b/${name}_other/" "$name/${name}_tb.vhd"
ghdl_fails "a bench that does not elaborate" elaboration
echo "the main job's check passes the true responses and fails each planted fault"
