#!/usr/bin/env bash
# GHDL on a core that arithgen built with its test bench: analyses the core
# (after its cells' package, when it has one) and the bench, elaborates and
# runs the bench in CORE_FOLDER, all of GHDL's messages into simulation.log
# and each step's status into ghdl.status, a line "<step> <status>" for
# analysis, elaboration and run; a step after a failed one does not run. The
# statuses are the checks' to judge (scripts/check-example.sh), which fail
# on any that is not 0: this script ends with 0 once it has recorded them.
# GHDL is $GHDL, else ghdl on the PATH.
# Usage: scripts/simulate-example.sh CORE_FOLDER
#   CORE_FOLDER is the folder arithgen made for the core (named after
#   -name), holding <name>.vhd and <name>_tb.vhd.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: scripts/simulate-example.sh CORE_FOLDER" >&2
  exit 2
fi
ghdl=${GHDL:-ghdl}
cd "$1"
name=$(basename "$(pwd)")
sources=("$name.vhd" "${name}_tb.vhd")
[[ -f fenba_cells.vhd ]] && sources=(fenba_cells.vhd "${sources[@]}")
: >simulation.log
: >ghdl.status

# One step: GHDL's status recorded, and returned.
step() {
  local what=$1 status=0
  shift
  "$ghdl" "$@" >>simulation.log 2>&1 || status=$?
  echo "$what $status" >>ghdl.status
  return "$status"
}

if step analysis -a --std=08 -frelaxed "${sources[@]}" && step elaboration -e --std=08 -frelaxed "${name}_tb"; then
  step run -r --std=08 -frelaxed "${name}_tb" || true
fi
