#!/bin/sh
# Checks that the AVX2 and AVX-512 objects define no function the linker
# could share with code that runs without AVX: every weak function they
# define (an inline function's or a template's out-of-line copy) must belong
# to their own instruction set's namespace (tesk::avx2, tesk::avx512). A copy
# of, say, std::min compiled with AVX could otherwise be the one the linker
# keeps for the SSE2 path as well, and crash a processor without AVX.
#   isa_local_code.sh <nm> <object>...   (objects without "Avx" in their
#   name are passed over)
set -eu
nm="$1"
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
    "$nm" -C --defined-only "$object" >"$listing"
    shared=$(awk '$2 == "W"' "$listing" | grep -v 'tesk::avx2::\|tesk::avx512::' || true)
    if [ -n "$shared" ]; then
        echo "$object defines functions outside its instruction set's namespace:"
        echo "$shared"
        failed=1
    fi
done
if [ "$checked" -eq 0 ]; then
    echo "no AVX object was given"
    exit 1
fi
[ "$failed" -eq 0 ] && echo "$checked AVX objects, every weak function in their own namespace"
exit "$failed"
