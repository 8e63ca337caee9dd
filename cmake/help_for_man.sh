#!/bin/sh
# Stands in for a program when help2man reads its --help and --version (cmake/MakeManPage.cmake):
# runs $LUMIVANE_MAN_PROGRAM with the same arguments and shapes the help as help2man reads it: the
# usages begin with "Usage:" and "or:", one line each, the option list comes under "Options:", two
# blanks part an option from its text, and the build's program folder (LUMIVANE_MAN_BIN_DIR) is
# named @LUMIVANE_BASE_DIR@.
set -e
"$LUMIVANE_MAN_PROGRAM" "$@" > "$LUMIVANE_MAN_SCRATCH"
awk -v bin="$LUMIVANE_MAN_BIN_DIR" '
function literal_replace(text, from, to,    at, out) {
    out = ""
    while ((at = index(text, from)) > 0) {
        out = out substr(text, 1, at - 1) to
        text = substr(text, at + length(from))
    }
    return out text
}
{ $0 = literal_replace($0, bin, "@LUMIVANE_BASE_DIR@") }
NR == 1 && /^usage: / { sub(/^usage: /, "Usage: "); usage = $0; in_usage = 1; next }
in_usage && /^ +lumivane/ { print usage; sub(/^ +/, ""); usage = "  or: " $0; next }
in_usage && /^ +[^ ]/ { sub(/^ +/, ""); usage = usage " " $0; next }
in_usage { print usage; in_usage = 0 }
/^options:$/ { print "Options:"; next }
match($0, /^  -[^ ]+( [A-Z][A-Z_.0-9]*)? [a-z(]/) {
    $0 = substr($0, 1, RLENGTH - 1) " " substr($0, RLENGTH)
}
{ print }
END { if (in_usage) print usage }
' "$LUMIVANE_MAN_SCRATCH"
