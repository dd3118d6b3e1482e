#!/usr/bin/env bash
# mexcall and the file it is given: a name without a folder is the file of
# that name in the working folder (the loader alone would look it up on the
# library path), a module is called by its file's name, as the host's
# messages say, and a module that is not there is named with the place
# looked at; what it prints that cannot reach standard output fails the run.
# Usage: mexcall_module.sh MEXCALL MODULE (the probe module)
set -euo pipefail
mexcall=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$2" "$work/probe.mexa64"
cd "$work"

fail() {
  echo "$1" >&2
  exit 1
}

[ "$("$mexcall" probe.mexa64 1 "'twice'" | tr -d ' ')" = 7 ] || fail "probe.mexa64 in the working folder is not run"
status=0
"$mexcall" missing.mexa64 0 2>err || status=$?
[ "$status" -eq 1 ] || fail "a missing module: status $status"
grep -qF 'Cannot load MEX file "./missing.mexa64"' err || fail "a missing module: $(cat err)"
status=0
"$mexcall" probe.mexa64 1 "'twice'" >/dev/full 2>err || status=$?
[ "$status" -eq 1 ] || fail "standard output on a full device: status $status"
[ "$(cat err)" = "mexcall: cannot write the standard output: No space left on device" ] ||
  fail "standard output on a full device: $(cat err)"
status=0
"$mexcall" probe.mexa64 1 "'nothing'" >/dev/null 2>err || status=$?
[ "$status" -eq 1 ] || fail "a result not assigned: status $status"
[ "$(cat err)" = 'error: One or more output arguments not assigned during call to "probe".' ] ||
  fail "a result not assigned: $(cat err)"
echo "mexcall takes the module in the working folder, calls it by its name and checks its standard output"
