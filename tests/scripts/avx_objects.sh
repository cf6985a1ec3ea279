#!/bin/sh
# Checks the AVX2 and AVX-512 objects of a build (objects without "Avx" in
# their name are passed over), one of two ways:
#
#   avx_objects.sh own-code <nm> <object>...
#     Every weak function they define (an inline function's or a template's
#     out-of-line copy) belongs to their own instruction set's namespace
#     (tesk::avx2, tesk::avx512). A copy of, say, std::min compiled with AVX
#     could otherwise be the one the linker keeps for the SSE2 path as well,
#     and crash a processor without AVX.
#
#   avx_objects.sh unaligned-moves <objdump> <object>...
#     They move vectors to and from memory only with unaligned instructions.
#     Windows keeps the stack 16-byte aligned and MinGW's GCC spills AVX
#     registers to slots it takes for 32- or 64-byte aligned, so an aligned
#     move there faults now and then; the assembler option
#     -muse-unaligned-vector-move (engine/CMakeLists.txt) writes every one as
#     its unaligned twin. An object built without it shows here.
set -eu
check="$1"
tool="$2"
shift 2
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
    case "$check" in
        own-code)
            "$tool" -C --defined-only "$object" >"$listing"
            found=$(awk '$2 == "W"' "$listing" | grep -v 'tesk::avx2::\|tesk::avx512::' || true)
            what="functions outside its instruction set's namespace"
            ;;
        unaligned-moves)
            "$tool" -d --no-show-raw-insn "$object" >"$listing"
            found=$(grep -E '\bvmov(aps|apd|dqa|dqa32|dqa64|ntps|ntpd|ntdq)\b' "$listing" || true)
            what="aligned vector moves"
            ;;
        *)
            echo "unknown check: $check"
            exit 2
            ;;
    esac
    if [ -n "$found" ]; then
        echo "$object has $what:"
        echo "$found" | head -n 20
        failed=1
    fi
done
if [ "$checked" -eq 0 ]; then
    echo "no AVX object was given"
    exit 1
fi
[ "$failed" -eq 0 ] && echo "$check: $checked AVX objects pass"
exit "$failed"
