#!/usr/bin/env bash
# Runs corefinder in GNU Octave and in our host over one registry stand-in
# file and its core directories.
# Usage: corefinder_octave.sh OCTAVE OCTAVE_MEX_DIR MEXCALL MODULE COMPARE_SCRIPT
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fir" "$work/nco" "$work/my cores/cic" "$work/fft"
printf '<wizard>\n  <core fennick="true"/>\n</wizard>\n' >"$work/fir/wizard.xml"
printf '<wizard>\n  <core fennick="false"/>\n</wizard>\n' >"$work/nco/wizard.xml"
printf '<wizard>\n</wizard> fennick="true"' >"$work/my cores/cic/wizard.xml"
{
  printf '[HKEY_LOCAL_MACHINE\\Software\\Norvane Corporation\\Vastwizard Manager\\Vastcore]\n'
  printf '"FIR II"="%s"\n' "$work/fir"
  printf '"NCO"="%s"\n' "$work/nco"
  printf '"CIC"="%s/"\n' "$work/my cores/cic"
  printf '"FFT"="%s"\n' "$work/fft"
} >"$work/registry.reg"
printf '2|\n1|\n0|\n0|%s\n' "'$work'" >"$work/cases.txt"
export FENBA_REGISTRY="$work/registry.reg"
bash "$5" "$1" "$2" "$3" "$4" corefinder "$work/cases.txt"
