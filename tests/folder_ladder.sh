#!/bin/sh
# The folders of src/ form a ladder: folder A uses folder B when a file of A
# includes a file of B, and no folder uses one that uses it back, directly or
# through others. Prints the folders from the lowest (used by the others) to
# the highest; fails on a loop. The platform's entry points (main.cpp), which
# call the program's own main, are left out.
set -eu
src=${1:-$(dirname "$0")/../src}
cd "$src"
edges=$(grep -r --include='*.h' --include='*.cpp' -o '^#include "[a-z_]*/' . |
    grep -v '^\./platform/[a-z]*/main\.cpp:' |
    sed -n 's|^\./\([a-z_]*\)/.*#include "\([a-z_]*\)/$|\2 \1|p' |
    while read -r used user; do
        [ "$used" != "$user" ] && [ -d "$used" ] && echo "$used $user"
    done | sort -u)
# Every folder, so that one used by none still shows.
nodes=$(for d in */; do d=${d%/}; echo "$d $d"; done)
order=$(printf '%s\n%s\n' "$edges" "$nodes" | tsort 2>&1) || { echo "$order" >&2; exit 1; }
case "$order" in *loop*) echo "$order" >&2; exit 1 ;; esac
echo "$order" | tr '\n' ' '
echo
