#!/bin/sh
# Runs the conformance probe in GNU Octave and in our host; the reports must
# be equal. A call that fails without the trap flag must end the probe in
# both.
# Usage: octave_conformance.sh OCTAVE OCTAVE_MEX_DIR MEXCALL MODULE
set -eu
octave=$1
mex_dir=$2
mexcall=$3
module=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$octave" --no-gui --no-window-system --norc --quiet \
  --eval "addpath('$mex_dir'); disp(conformance()); \
          try, conformance('untrapped'); disp('untrapped: went on'); \
          catch, disp('untrapped: ended the call'); end" >"$work/octave.txt"
{
  "$mexcall" "$module" 1
  if "$mexcall" "$module" 0 "'untrapped'" >"$work/untrapped.txt"; then
    echo 'untrapped: went on'
  else
    echo 'untrapped: ended the call'
  fi
} >"$work/ours.txt"
diff -u "$work/octave.txt" "$work/ours.txt"
if grep -q 'not reached' "$work/untrapped.txt"; then
  echo "the untrapped call went on in our host" >&2
  exit 1
fi
