#!/usr/bin/env bash
# End-to-end checks of `ostra-hybrid remesh` on the sample models, with the
# best settings and with the specified behaviour: the result is conforming
# (no open facet, no facet shared by three cells, no quadrangle against two
# triangles), has no inverted or flat cell, keeps the volume and every
# component, and comes out the same on a second run and on one thread.
# Usage: hex_remesh_test.sh PATH_TO_OSTRA_HYBRID DATA_DIR
set -u
source "$(dirname "$0")/tool_checks.sh"

# volume REPORT.json: the volume the JSON quality report gives (the printed
# one is rounded for people).
volume() {
    sed -n 's/^  "volume": \([-0-9.e+]*\),$/\1/p' "$1"
}

# remesh MODEL SIZE [FLAGS...]: runs remesh twice and checks its result; the
# volume may change by $VOLUME_TOLERANCE relative.
remesh() {
    local model="$1" size="$2"
    shift 2
    local name="$model at $size${*:+ ($*)}" output="$work/$model.msh" report info
    rm -f "$work/before.json" "$work/after.json"
    report="$("$tool" --quiet "$@" remesh "$data/$model.msh" "$size" "$output" \
        --report "$work/after.json" 2>&1)"
    check "$name: remesh succeeds" "[ $? -eq 0 ]"
    for clean in "Inverted or flat polyhedra: 0" "more than two polyhedra: 0; open facets: 0" \
        "quadrangles against triangles: 0"; do
        check "$name: $clean" "grep -q '$clean' <<<\"\$report\""
    done
    local before after
    "$tool" quality "$data/$model.msh" --report "$work/before.json" >/dev/null 2>&1
    before="$(volume "$work/before.json")"
    after="$(volume "$work/after.json")"
    check "$name: volume kept within $VOLUME_TOLERANCE ($before -> $after)" \
        "awk -v a='$before' -v b='$after' -v t='$VOLUME_TOLERANCE' 'BEGIN { d = (b - a) / a; exit !(d < t && d > -t) }'"
    info="$("$tool" info "$output" 2>&1)"
    check "$name: every node written is used by an element" \
        "! grep -q 'used by no element' <<<\"\$info\""
    check "$name: every component kept" \
        "[ \"\$(\"$tool\" info \"$data/$model.msh\" 2>&1 | grep Components:)\" = \"\$(grep Components: <<<\"\$info\")\" ]"
    cp "$output" "$work/first.msh"
    "$tool" --quiet "$@" remesh "$data/$model.msh" "$size" "$output" >/dev/null 2>&1
    check "$name: a second run gives the same file" "cmp -s '$work/first.msh' '$output'"
    echo "$name: $(grep -E '^(Polyhedra|Volume)' <<<"$report" | tr '\n' ' ')"
}

# The cylinder's and the L-part's curved walls are resampled with fewer
# points than their input facets: their chords straddle the input's shape,
# which keeps the volume (holes and overlaps show as open or shared facets
# above).
VOLUME_TOLERANCE=1e-3
for model in cube two_cubes sphere_in_cube cube_internal_line cylinder; do
    remesh "$model" 0.25
    remesh "$model" 0.2
done
remesh l_part 0.15
remesh l_part 0.07
# The parallel loops give the same mesh on one thread as on all of them.
"$tool" --quiet --threads 1 remesh "$data/sphere_in_cube.msh" 0.2 "$work/one_thread.msh" \
    >/dev/null 2>&1
"$tool" --quiet remesh "$data/sphere_in_cube.msh" 0.2 "$work/all_threads.msh" >/dev/null 2>&1
check "sphere_in_cube at 0.2: one thread gives the same file" \
    "cmp -s '$work/one_thread.msh' '$work/all_threads.msh'"
remesh two_cubes 0.25 --specified
remesh sphere_in_cube 0.2 --specified

finish
