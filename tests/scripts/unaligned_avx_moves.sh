#!/bin/sh
# Checks that the AVX2 and AVX-512 objects of the Windows build move vectors
# to and from memory only with unaligned instructions. Windows keeps the
# stack 16-byte aligned and MinGW's GCC spills AVX registers to slots it
# takes for 32- or 64-byte aligned, so an aligned move there faults now and
# then; the assembler option -muse-unaligned-vector-move (engine/CMakeLists.txt)
# writes every one as its unaligned twin. An object built without it shows
# here.
#   unaligned_avx_moves.sh <objdump> <object>...   (objects without "Avx" in
#   their name are passed over)
set -eu
objdump="$1"
shift
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
checked=0
failed=0
for object in "$@"; do
    case "$(basename "$object")" in
        *Avx*) ;;
        *) continue ;;
    esac
    checked=$((checked + 1))
    "$objdump" -d --no-show-raw-insn "$object" >"$listing"
    aligned=$(grep -cE '\bvmov(aps|apd|dqa|dqa32|dqa64|ntps|ntpd|ntdq)\b' "$listing" || true)
    if [ "$aligned" -ne 0 ]; then
        echo "$object: $aligned aligned vector moves"
        failed=1
    fi
done
if [ "$checked" -eq 0 ]; then
    echo "no AVX object was given"
    exit 1
fi
[ "$failed" -eq 0 ] && echo "$checked AVX objects, every vector move unaligned"
exit "$failed"
