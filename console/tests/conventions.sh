#!/usr/bin/env bash
# The command-line conventions of one console tool: "--help" and "-h", alone
# or among other arguments, print the usage on standard output and end the
# run with status 0, doing nothing else, and with status 1 and the reason on
# standard error when standard output cannot take it; each command line the
# tool refuses prints on standard error only, the text given included, and
# ends with status 2. Every run is made in an empty folder, which must stay
# empty.
# Usage: conventions.sh TOOL [ARGUMENTS|TEXT[|TEXT]...]...
#   each case: the refused arguments, blank-separated (none for an empty
#   command line), then after bars the texts its standard error must hold
set -euo pipefail
tool=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"

# Runs the tool with the arguments in the empty folder; sets status.
run() {
  status=0
  (cd "$work/run" && "$tool" "$@") >"$work/out" 2>"$work/err" || status=$?
  if [ -n "$(ls -A "$work/run")" ]; then
    echo "$tool $*: left files behind: $(ls -A "$work/run")" >&2
    exit 1
  fi
}

for help in --help -h "first --help" "first second third -h"; do
  read -r -a args <<<"$help"
  run "${args[@]}"
  if [ "$status" -ne 0 ] || [ -s "$work/err" ] || ! grep -q '^usage: ' "$work/out"; then
    echo "$tool $help: status $status, standard output and error:" >&2
    cat "$work/out" "$work/err" >&2
    exit 1
  fi
  if [ "$help" = --help ]; then
    cp "$work/out" "$work/usage"
  elif ! cmp -s "$work/out" "$work/usage"; then
    echo "$tool $help: a usage other than that of --help" >&2
    exit 1
  fi
done

status=0
(cd "$work/run" && "$tool" --help) >/dev/full 2>"$work/err" || status=$?
if [ "$status" -ne 1 ] || ! grep -q ': cannot write the standard output: No space left on device$' "$work/err"; then
  echo "$tool --help >/dev/full: status $status (1 expected), standard error:" >&2
  cat "$work/err" >&2
  exit 1
fi

for refused in "$@"; do
  IFS='|' read -r -a fields <<<"$refused"
  read -r -a args <<<"${fields[0]}"
  run ${args[@]+"${args[@]}"}
  held=1
  for text in "${fields[@]:1}"; do
    grep -qF -- "$text" "$work/err" || held=0
  done
  if [ "$status" -ne 2 ] || [ -s "$work/out" ] || [ "$held" -eq 0 ]; then
    echo "$tool ${fields[0]}: status $status (2 expected), standard output and error:" >&2
    cat "$work/out" "$work/err" >&2
    exit 1
  fi
done
echo "$tool keeps the conventions ($# refused command lines)"
