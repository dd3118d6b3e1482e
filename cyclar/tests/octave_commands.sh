#!/bin/sh
# Runs stillport and stillwire on the bundled counter in GNU Octave and in our
# host; results, printed text and the files written must be the same,
# stillport_ip must answer in Octave as stillport does, and so must the error
# of a netlist that does not exist.
# Usage: octave_commands.sh OCTAVE OCTAVE_MEX_DIR MEXCALL STILLWIRE STILLPORT EXAMPLE_DIR
set -eu
octave=$1
mex_dir=$2
mexcall=$3
stillwire=$4
stillport=$5
example=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for side in octave ours; do
  mkdir "$work/$side"
  cp "$example/counter.vo" "$work/$side/counter.vo"
done
map="$example/CyclarCMap.xml"

run_octave() {
  "$octave" --no-gui --no-window-system --norc --quiet --eval "addpath('$mex_dir'); $1" 2>/dev/null
}

o="$work/octave"
run_octave "[a,b,c,d,e,f,g,h,i,j] = stillport('$o/counter.vo', '$map'); \
  disp(a); disp(b); disp(c); disp(d); disp(e); disp(f); disp(g); disp(h); disp(i); disp(j);" >"$work/octave_port.txt"
run_octave "[a,b,c,d,e,f,g,h,i,j] = stillport_ip('$o/counter.vo', '$map'); \
  disp(a); disp(b); disp(c); disp(d); disp(e); disp(f); disp(g); disp(h); disp(i); disp(j);" >"$work/octave_port_ip.txt"
run_octave "[a,b,c,d] = stillwire('$o/counter.vo', '$map', '$o', '-', '-', 'lib', 'true', 'true'); \
  disp(a); disp(b); disp(c); disp(d);" >"$work/octave_wire.txt"

u="$work/ours"
"$mexcall" "$stillport" 10 "'$u/counter.vo'" "'$map'" >"$work/ours_port.txt"
"$mexcall" "$stillwire" 4 "'$u/counter.vo'" "'$map'" "'$u'" "'-'" "'-'" "'lib'" "'true'" "'true'" \
  >"$work/ours_wire.txt"

absent="$work/absent.vo"
# Octave puts the command's name before the text of its error.
run_octave "try, stillport('$absent', '$map'); catch e, printf('%s\\n', e.identifier, ['error: ' e.message]); end" |
  sed 's/^error: stillport: /error: /' >"$work/octave_error.txt"
if "$mexcall" "$stillport" 10 "'$absent'" "'$map'" >/dev/null 2>"$work/ours_error.txt"; then
  echo "stillport on a missing netlist succeeded in our host" >&2
  exit 1
fi
printf 'stillport:cannotOpenFile\n' | cat - "$work/ours_error.txt" >"$work/ours_error.expected"
diff -u "$work/octave_error.txt" "$work/ours_error.expected"

# The hosts indent numbers that disp shows differently.
for f in octave_port ours_port; do
  sed 's/^ *\([0-9]\)/\1/' "$work/$f.txt" >"$work/$f.norm"
done
diff -u "$work/octave_port.norm" "$work/ours_port.norm"
diff -u "$work/octave_port.txt" "$work/octave_port_ip.txt"
diff -u "$work/octave_wire.txt" "$work/ours_wire.txt"
cmp "$o/counter_import.entityimport" "$u/counter_import.entityimport"
cmp "$o/counter.vo.simdb" "$u/counter.vo.simdb"
echo "Octave and our host agree"
