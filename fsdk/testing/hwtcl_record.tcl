# Sources a component description in a safe interpreter in which every
# command it calls is recorded instead of run, then runs the procedure of
# each file set it added. Writes one line per call: the call's words, each
# as "x" and the hexadecimal of its UTF-8 bytes, separated by blanks.
#   tclsh hwtcl_record.tcl <description> <record file>
lassign $argv description recordFile
set out [open $recordFile w]
fconfigure $out -translation lf
set callbacks {}

proc record {words} {
    global out callbacks
    set line {}
    foreach word $words { lappend line x[binary encode hex [encoding convertto utf-8 $word]] }
    puts $out [join $line " "]
    if {[lindex $words 0] eq "add_fileset"} { lappend callbacks [lindex $words 3] }
}

set slave [interp create -safe]
interp alias $slave record {} record
interp eval $slave {
    rename package {}
    proc package {args} { record [linsert $args 0 package] }
    proc unknown {args} { record $args }
}
interp invokehidden $slave source -encoding utf-8 $description
foreach callback $callbacks {
    record [list callback $callback]
    interp eval $slave [list $callback entity]
}
close $out
