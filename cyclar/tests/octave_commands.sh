#!/bin/sh
# Runs stillport and stillwire on the bundled counter in GNU Octave and in our
# host; results, printed text and the files written must be the same,
# stillport_ip must answer in Octave as stillport does, and so must the errors
# of a netlist that does not exist or does not parse and of a Path that is no
# text. An empty Path writes into the current folder, never into the root.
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
empty="$work/empty.vo"
: >"$empty"
# The last two lines are the error; Octave puts the command's name before
# its text.
octave_error() {
  run_octave "try, $1; catch e, printf('%s\\n', e.identifier, ['error: ' e.message]); end" |
    tail -n 2 | sed 's/^error: \(stillport\|stillwire\): /error: /'
}
ours_error() {
  id=$1
  shift
  if "$mexcall" "$@" >/dev/null 2>"$work/ours_error.txt"; then
    echo "$* succeeded in our host" >&2
    exit 1
  fi
  printf '%s\n' "$id" | cat - "$work/ours_error.txt"
}
octave_error "stillport('$absent', '$map')" >"$work/octave_error.txt"
ours_error stillport:cannotOpenFile "$stillport" 10 "'$absent'" "'$map'" >"$work/ours_error.expected"
diff -u "$work/octave_error.txt" "$work/ours_error.expected"
octave_error "stillport('$empty', '$map')" >"$work/octave_error.txt"
ours_error stillport:cannotParse "$stillport" 10 "'$empty'" "'$map'" >"$work/ours_error.expected"
diff -u "$work/octave_error.txt" "$work/ours_error.expected"
octave_error "[a,b,c,d] = stillwire('$o/counter.vo', '$map', 3, '-', '-', 'lib', 'false', 'true')" \
  >"$work/octave_error.txt"
ours_error stillwire:usage "$stillwire" 4 "'$u/counter.vo'" "'$map'" 3 "'-'" "'-'" "'lib'" "'false'" "'true'" \
  >"$work/ours_error.expected"
diff -u "$work/octave_error.txt" "$work/ours_error.expected"

# An empty Path, run from a folder of its own: the file lands there.
probe=emptypath_probe_$$
for side in octave ours; do
  mkdir "$work/cwd_$side"
  sed "s/^module counter /module $probe /" "$example/counter.vo" >"$work/cwd_$side/probe.vo"
done
(cd "$work/cwd_octave" &&
  run_octave "[a,b,c,d] = stillwire('probe.vo', '$map', '', '-', '-', 'lib', 'false', 'true'); disp(d);") \
  >"$work/octave_probe.txt"
(cd "$work/cwd_ours" &&
  "$mexcall" "$stillwire" 4 "'probe.vo'" "'$map'" "''" "'-'" "'-'" "'lib'" "'false'" "'true'") |
  tail -n 1 >"$work/ours_probe.txt"
diff -u "$work/octave_probe.txt" "$work/ours_probe.txt"
for side in octave ours; do
  test -f "$work/cwd_$side/${probe}_import.entityimport"
done
if test -e "/${probe}_import.entityimport"; then
  echo "an empty Path wrote into the root folder" >&2
  exit 1
fi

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
