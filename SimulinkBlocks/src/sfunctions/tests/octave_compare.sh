#!/usr/bin/env bash
# Runs a MATLAB command on a list of cases in GNU Octave and in our host; the
# printed usage texts and results must be equal.
# Usage: octave_compare.sh OCTAVE OCTAVE_MEX_DIR MEXCALL MODULE COMMAND CASES
# Each line of CASES is "nargout|argument|argument...", every argument a
# MATLAB expression; blank lines and lines starting with # are skipped.
set -euo pipefail
octave=$1
mex_dir=$2
mexcall=$3
module=$4
command=$5
cases=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Results are shown as our host's disp shows them: text row by row, numbers
# in %g after three blanks.
cat >"$work/run_cases.m" <<'OCTAVE'
1;
function show(r)
  for k = 1:numel(r)
    x = r{k};
    if ischar(x)
      for i = 1:rows(x)
        printf("%s\n", x(i, :));
      end
    else
      printf("   %g\n", x);
    end
  end
end
OCTAVE

: >"$work/ours.txt"
n=0
while IFS= read -r line || [ -n "$line" ]; do
  if [ -z "$line" ] || [ "${line:0:1}" = "#" ]; then
    continue
  fi
  IFS='|' read -r -a fields <<<"$line"
  nargout=${fields[0]}
  args=("${fields[@]:1}")
  n=$((n + 1))
  joined=$(IFS=,; printf '%s' "${args[*]}")
  {
    printf 'printf("case %d\\n");\n' "$n"
    # An error ends the call as mexcall's exit status ends ours.
    printf 'try\n'
    if [ "$nargout" -eq 0 ]; then
      # A result asked for by no one still comes back, as ans.
      printf 'clear ans; %s(%s); if exist("ans", "var"), show({ans}); end\n' "$command" "$joined"
    else
      printf 'r = cell(1, %d); [r{:}] = %s(%s); show(r);\n' "$nargout" "$command" "$joined"
    fi
    printf 'catch\nprintf("exit status 1\\n");\nend\n'
  } >>"$work/run_cases.m"
  {
    printf 'case %d\n' "$n"
    "$mexcall" "$module" "$nargout" "${args[@]}" || printf 'exit status %d\n' "$?"
  } >>"$work/ours.txt"
done <"$cases"

"$octave" --no-gui --no-window-system --norc --quiet \
  --eval "addpath('$mex_dir'); source('$work/run_cases.m');" >"$work/octave.txt"
diff -u "$work/octave.txt" "$work/ours.txt"
echo "$n cases alike in both hosts"
