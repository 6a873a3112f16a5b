# Tidies the manual page that go-md2man makes of doc/reference.md, for the
# formatters' linters (the manual page's tests): a bold font for code (no
# font C), no paragraph macro right after a heading, no blank lines, text
# lines that begin with a dot or a quote escaped, and text lines wrapped at 80 bytes outside tables and literal blocks. The input
# is ASCII: preconv has turned every other character into an escape.
{
    line = $0
    gsub(/\\fB\\fC/, "\\fB", line)
    gsub(/\\fC/, "\\fB", line)
}
/^\.lf / { next }
/^\.(TS|nf|EX)/ { literal = 1 }
/^\.(TE|fi|EE)/ { literal = 0 }
/^\.(SH|SS)/ { print line; heading = 1; next }
/^$/ { if (literal) print ""; next }
/^\.PP$/ && heading { next }
{
    heading = 0
    if (line ~ /^[.']/ && line !~ /^\.[A-Za-z][A-Za-z]?( |$)/ && line !~ /^\.\\"/) line = "\\&" line
    if (!literal && line !~ /^[.']/) {
        while (length(line) > 80) {
            cut = 0
            for (i = 80; i > 1; i--) if (substr(line, i, 1) == " ") { cut = i; break }
            if (cut == 0) break
            print substr(line, 1, cut - 1)
            line = substr(line, cut + 1)
            if (line ~ /^[.']/) line = "\\&" line
        }
    }
    print line
}
