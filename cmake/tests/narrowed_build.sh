#!/usr/bin/env bash
# Configures the tree narrowed by FENBA_SUBDIRS and checks the warning about
# the libraries the chosen subsystems link but the narrowed build leaves out:
# named with their users when a subsystem is missing, absent when every one
# is there.
# Usage: narrowed_build.sh CMAKE SOURCE_DIR C_COMPILER CXX_COMPILER SUBSYSTEM...
set -euo pipefail
cmake=$1
source=$2
cc=$3
cxx=$4
shift 4
all=$(IFS=';'; echo "$*")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# FENBA_SUBDIRS | the lines the warning must hold, ";"-separated (empty: no warning)
while IFS='|' read -r subdirs expected; do
  [[ -z "$subdirs" ]] && continue
  rm -rf "$work/build"
  if ! "$cmake" -S "$source" -B "$work/build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DFENBA_SUBDIRS="$subdirs" -DFENBA_BUILD_TESTS=OFF -DFENBA_BUILD_BENCH=OFF >"$work/out.txt" 2>&1; then
    echo "FENBA_SUBDIRS=\"$subdirs\": the configure failed"
    cat "$work/out.txt"
    failures=$((failures + 1))
    continue
  fi
  # The warning's lines, unwrapped: cmake indents and folds them.
  warning=$(sed -n '/FENBA_SUBDIRS is /,/Call Stack/p' "$work/out.txt" | tr -s ' \n' '  ')
  if [[ -z "$expected" ]]; then
    if [[ -n "$warning" ]]; then
      echo "FENBA_SUBDIRS=\"$subdirs\": unexpected warning: $warning"
      failures=$((failures + 1))
    fi
    continue
  fi
  IFS=';' read -r -a lines <<<"$expected"
  for line in "${lines[@]}"; do
    if [[ "$warning" != *"$line"* ]]; then
      echo "FENBA_SUBDIRS=\"$subdirs\": the warning does not say \"$line\": ${warning:-no warning}"
      failures=$((failures + 1))
    fi
  done
done <<CASES
fsdk|simulation, linked by fsdk
cmd_tools|unitcore, linked by arithgen_core;opmath, linked by arithgen_core;fsdk, linked by arithgen_core;simulation, linked by arithgen_core
simulation;fsdk|
platform/mex;simulation;fsdk;unitcore;opmath;cmd_tools|
$all|
CASES
exit $((failures > 0))
