#!/usr/bin/env bash
# Prints the process-wide mutable variables of the intro's folders, read from a build's object
# files: every object symbol in a writable data or zero-filled section (.data, .bss and their
# per-symbol sections; not .data.rel.ro, which is read-only once loaded), static locals and
# file-local ones included; guard variables, vtables and typeinfo aside.
# Usage: bench/globals.sh [BUILD]   (default build/; needs the libraries built)
set -euo pipefail
build=${1:-build}
total=0
for folder in shell show player audio platform; do
    objects=$(find "$build/CMakeFiles" -path "*/$folder/*.o" | sort)
    [ -n "$objects" ] || continue
    names=$(for o in $objects; do objdump -t -C "$o" | awk '$3 == "O" && $4 ~ /^\.(data|bss)/ && $4 !~ /^\.data\.rel\.ro/ {name = $6; for (i = 7; i <= NF; i++) name = name " " $i; print name}'; done |
        grep -v -e '^guard variable' -e 'DW\.ref\.' -e '^vtable' -e '^typeinfo' -e '^\.' -e '^__' | sort -u)
    count=$(printf '%s' "$names" | grep -c . || true)
    total=$((total + count))
    echo "$folder: $count"
    [ "${VERBOSE:-0}" = 1 ] && printf '%s\n' "$names" | sed 's/^/    /'
done
echo "total: $total"
