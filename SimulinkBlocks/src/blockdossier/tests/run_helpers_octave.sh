#!/bin/sh
# Runs the MATLAB helpers' probe in GNU Octave; every case must report ok.
# Usage: run_helpers_octave.sh OCTAVE OCTAVE_MEX_DIR
set -eu
report=$("$1" --no-gui --no-window-system --norc --quiet --eval "addpath('$2'); disp(blockdossier_helpers_probe());")
printf '%s\n' "$report"
if printf '%s\n' "$report" | grep -q '^FAIL'; then
  exit 1
fi
printf '%s\n' "$report" | grep -q '^ok '
