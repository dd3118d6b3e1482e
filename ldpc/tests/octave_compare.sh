#!/bin/sh
# Runs LdpcSetupS2 inside GNU Octave and compares its H1 and H2 with the
# results of the same source through our MEX host.
# Usage: octave_compare.sh OCTAVE OCTAVE_MEX_DIR TESTS_DIR COMPARE MODULE
set -eu
octave=$1
mex_dir=$2
tests_dir=$3
compare=$4
module=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$octave" --no-gui --no-window-system --norc --quiet \
  --eval "addpath('$mex_dir'); addpath('$tests_dir'); octave_dump('$work');"
"$compare" "$module" "$work"
