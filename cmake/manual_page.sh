#!/bin/sh
# manual_page.sh REFERENCE AWK VERSION DATE OUT: the manual page, unitnames(1),
# made of the reference (Markdown) with go-md2man, its characters outside
# ASCII escaped by preconv, tidied for the formatters (AWK). Links within
# the reference and to its neighbours keep their text alone: they lead
# nowhere in a manual page.
set -e
reference=$1 tidy=$2 version=$3 date=$4 out=$5
{
    printf 'UNITNAMES 1 "%s" "unitnames %s" "User Commands"\n==\n\n' "$date" "$version"
    perl -0pe 's/\[([^\]]+)\]\((?![a-z]+:)[^)]*\)/$1/g' "$reference"
} | go-md2man | preconv -e utf-8 | awk -f "$tidy" >"$out.tmp"
mv "$out.tmp" "$out"
