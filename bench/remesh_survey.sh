#!/usr/bin/env bash
# Remeshes varied models with `ostra-hybrid remesh` at its defaults and prints
# one line per model and size: whether it succeeded and is clean (no inverted
# element; no open facet, facet of three cells or quadrangle against
# triangles), the time, the element hexahedra built, the hexahedra's share of
# the volume, the relative volume change, the smallest scaled Jacobian of
# hexahedra and pyramids, the smallest and mean tetrahedron quality, and the
# largest non-orthogonality of a face between two cells, in degrees (with the
# count above 70; bench/face_orthogonality.py).
# The models are made with gmsh into FOLDER (default /tmp/ostra_survey) the
# first time. With KEEP, the outputs stay there as NAME_SIZE.msh. Models given
# as MODEL.msh:SIZE after it are surveyed instead of the usual ones.
# Usage: bench/remesh_survey.sh [PATH_TO_OSTRA_HYBRID] [FOLDER] [KEEP] [MODEL:SIZE...]
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="${1:-$root/build/bin/ostra-hybrid}"
folder="${2:-/tmp/ostra_survey}"
if [ ! -f "$folder/stacked.msh" ]; then
    /usr/bin/python3 "$root/bench/make_varied_models.py" "$folder" >/dev/null
    /usr/bin/python3 "$root/bench/make_curved_models.py" "$folder/curved" 0.05 >/dev/null
fi
output="$(mktemp -d)"
trap 'rm -rf "$output"' EXIT
keep="${3:-}"

# field REPORT PATTERN: the first group of the sed pattern on the report.
field() {
    sed -n "s/$2/\1/p" <<<"$1" | head -1
}

survey() {
    local model="$1" size="$2" name
    name="$(basename "$model" .msh)"
    local before report status start seconds
    "$tool" quality "$model" --report "$output/before.json" >/dev/null 2>&1
    before="$(field "$(cat "$output/before.json")" '^  "volume": \([-0-9.e+]*\),')"
    start=$(date +%s.%N)
    report="$("$tool" remesh "$model" "$size" "$output/out.msh" --report "$output/after.json" 2>&1)"
    status=$?
    seconds=$(echo "$(date +%s.%N) - $start" | bc)
    local clean=no
    grep -q "Inverted or flat polyhedra: 0" <<<"$report" &&
        grep -q "open facets: 0; quadrangles against triangles: 0" <<<"$report" && clean=yes
    local volume share built hexahedra pyramids tetrahedra
    volume="$(field "$(cat "$output/after.json" 2>/dev/null)" '^  "volume": \([-0-9.e+]*\),')"
    share="$(field "$report" '^Volume: .*, \([0-9.]*\)% of the volume).*')"
    built="$(field "$report" ".*: \([0-9]* of the element model's [0-9]*\) hexahedra built.*")"
    hexahedra="$(field "$report" '^Hexahedra, scaled Jacobian: smallest \([^,]*\),.*')"
    pyramids="$(field "$report" '^Pyramids, scaled Jacobian: smallest \([^,]*\),.*')"
    tetrahedra="$(field "$report" '^Tetrahedra, 3 r \/ R: smallest \(.*\)')"
    local orthogonality
    orthogonality="$(/usr/bin/python3 "$root/bench/face_orthogonality.py" "$output/out.msh" 2>/dev/null |
        sed -n 's/.*non-orthogonality max *\([0-9.]*\) above 65: [0-9]* above 70: \([0-9]*\).*/\1 (\2)/p')"
    [ -n "$keep" ] && mkdir -p "$keep" && cp "$output/out.msh" "$keep/${name}_$size.msh"
    local change
    change="$(awk -v a="$before" -v b="$volume" 'BEGIN { if (a == "" || b == "") print "-"; else printf "%.1e", (b - a) / a }')"
    printf "%-18s %6s exit %d clean %-3s %6.2f s  built %-12s hexahedra %6s %%  volume %8s  SJ hex %-8s pyr %-8s  tet %-28s  non-orth %s\n" \
        "$name" "$size" "$status" "$clean" "$seconds" "${built// of the element model\'s /\/}" "${share:--}" "$change" \
        "${hexahedra:--}" "${pyramids:--}" "${tetrahedra:--}" "${orthogonality:--}"
    rm -f "$output/out.msh" "$output/before.json" "$output/after.json"
}

if [ $# -gt 3 ]; then
    for entry in "${@:4}"; do survey "${entry%:*}" "${entry##*:}"; done
    exit 0
fi
for entry in torus:0.12 cone:0.1 box_hole:0.1 nested_spheres:0.15 thin_plate:0.1 wedge:0.1 \
    mm_bracket:4 embedded_surface:0.12 rotated_box:0.12 two_apart:0.15 tiny_hole:0.1 \
    sphere:0.2 stacked:0.1; do
    survey "$folder/${entry%%:*}.msh" "${entry##*:}"
done
for entry in cylinder:0.1 disk_with_holes:0.1 sphere_in_box:0.1 l_part:0.1; do
    survey "$folder/curved/${entry%%:*}.msh" "${entry##*:}"
done
for entry in cube:0.2 two_cubes:0.2 sphere_in_cube:0.25 cube_internal_line:0.2 cylinder:0.2 \
    l_part:0.07; do
    survey "$root/data/${entry%%:*}.msh" "${entry##*:}"
done
