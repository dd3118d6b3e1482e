#!/bin/sh
# Runs the conformance probe in GNU Octave and in our host; the reports must
# be equal.
# Usage: octave_conformance.sh OCTAVE OCTAVE_MEX_DIR MEXCALL MODULE
set -eu
octave=$1
mex_dir=$2
mexcall=$3
module=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$octave" --no-gui --no-window-system --norc --quiet \
  --eval "addpath('$mex_dir'); disp(conformance());" >"$work/octave.txt"
"$mexcall" "$module" 1 >"$work/ours.txt"
diff -u "$work/octave.txt" "$work/ours.txt"
