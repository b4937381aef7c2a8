#!/usr/bin/env bash
# End-to-end checks of `ostra-hybrid tet-remesh` on the sample models: the
# result passes the topology check, keeps every component, has no inverted or
# flat tetrahedron, keeps the volume and has most edges near the target size.
# Usage: tet_remesh_test.sh PATH_TO_OSTRA_HYBRID DATA_DIR
set -u
source "$(dirname "$0")/tool_checks.sh"


# remesh MODEL SIZE: runs tet-remesh and checks its result.
remesh() {
    local model="$1" size="$2" output="$work/$1_$2.vx_brep" report info
    report="$("$tool" tet-remesh "$data/$model.msh" "$size" "$output" 2>&1)"
    check "$model at $size: tet-remesh succeeds" "[ $? -eq 0 ]"
    info="$("$tool" info "$output" 2>&1)"
    check "$model at $size: topology check clean" "grep -q 'Topology check: no problem found' <<<\"\$info\""
    check "$model at $size: every component kept" \
        "[ \"\$(\"$tool\" info \"$data/$model.msh\" 2>&1 | grep Components:)\" = \"\$(grep Components: <<<\"\$info\")\" ]"
    check "$model at $size: no inverted tetrahedron" "grep -q 'Inverted or flat tetrahedra: 0' <<<\"\$report\""
    local change share
    change="$(sed -n 's/.*relative change \(.*\))/\1/p' <<<"$report")"
    check "$model at $size: volume kept within 1e-3 ($change)" \
        "awk -v c='$change' 'BEGIN { exit !(c < 1e-3 && c > -1e-3) }'"
    share="$(sed -n 's/^Edges within \[0.7, 1.4\] x size: \([0-9.]*\)%.*/\1/p' <<<"$report")"
    check "$model at $size: most edges near the size ($share %)" \
        "awk -v s='$share' 'BEGIN { exit !(s >= $MIN_EDGE_SHARE) }'"
    echo "$model at $size: $(grep -E 'quality|Edges within|Tetrahedra:' <<<"$report" | tr '\n' ' ')"
}

MIN_EDGE_SHARE=90
for model in cube two_cubes cube_internal_line cylinder; do
    remesh "$model" 0.2
    remesh "$model" 0.1
done
# Coarser than its input, the cylinder's rim keeps few vertices: a collapse
# that left the wall and the disc with a triangle on the same three rim
# vertices took the middle one out of the block.
coarse="$work/coarse.msh"
expect 0 "Wrote" tet-remesh "$data/cylinder.msh" 0.8 "$coarse"
expect 0 "Topology check: no problem found" info "$coarse"

finish
