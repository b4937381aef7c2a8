#!/usr/bin/env bash
# Every computing command on models damaged in the ways users meet: each must
# stop with exit code 2 and a message naming the problem, before any work, and
# leave no output. The damaged models are made here from the bundled ones.
# Usage: damaged_models_test.sh PATH_TO_OSTRA_HYBRID DATA_DIR
set -u
source "$(dirname "$0")/tool_checks.sh"

# The computing commands, MODEL and OUTPUT standing for their paths.
commands=(
    "elements MODEL 0.25 OUTPUT.vtu"
    "tet-remesh MODEL 0.25 OUTPUT.vtu"
    "remesh MODEL 0.25 OUTPUT.vtu"
)

# replace_line FILE LINE TEXT: FILE with line LINE replaced by TEXT.
replace_line() { awk -v n="$2" -v text="$3" 'NR == n { print text; next } { print }' "$1"; }
# line_of FILE PATTERN [NTH]: the number of the NTH line (default 1) matching PATTERN.
line_of() { grep -n -E -- "$2" "$1" | sed -n "${3:-1}p" | cut -d: -f1; }
# drop_element_block FILE HEADER_LINE: FILE without the element block whose
# header is at HEADER_LINE, the $Elements counts lowered to match.
drop_element_block() {
    local count
    count=$(sed -n "$2p" "$1" | cut -d' ' -f4)
    awk -v first="$2" -v last="$(($2 + count))" -v count="$count" '
        NR >= first && NR <= last { next }
        previous == "$Elements" { split($0, h, " "); $0 = (h[1] - 1) " " (h[2] - count) " " h[3] " " h[4] }
        { previous = $0; print }' "$1"
}

cube="$data/cube.msh"
first_coordinates=$(($(line_of "$cube" '^\$Nodes') + 4))
last_tetrahedron=$(($(line_of "$cube" '^\$EndElements') - 1))
first_triangle=$(($(line_of "$cube" '^2 1 2 [0-9]+$') + 1))
tetrahedra_header=$(line_of "$cube" '^3 1 4 [0-9]+$')
read -r tet a b c d <<<"$(sed -n "${last_tetrahedron}p" "$cube")"
read -r triangle p q r <<<"$(sed -n "${first_triangle}p" "$cube")"
# An interior node: one that no surface triangle or line uses.
interior_node=$(sed -n "$((tetrahedra_header + 1)),${last_tetrahedron}p" "$cube" |
    cut -d' ' -f2-5 | tr ' ' '\n' | sort -n | tail -1)

make_models() {
    replace_line "$cube" "$first_coordinates" "0 0 nan" >"$work/nan.msh"
    replace_line "$cube" "$first_coordinates" "0 0 1e300" >"$work/huge.msh"
    replace_line "$cube" "$first_coordinates" "0 0 4294967296" >"$work/stretched.msh"
    replace_line "$cube" "$last_tetrahedron" "$tet $b $a $c $d" >"$work/inverted.msh"
    # The node moved onto another of its tetrahedron's nodes: that one is flat.
    local a_coordinates
    a_coordinates=$(awk -v node="$a" '
        /^\$Nodes/ { in_nodes = 1; getline; next }
        in_nodes && NF == 4 { tags = 0; next }
        in_nodes && NF == 1 { tag[++tags] = $1; coordinates = 0; next }
        in_nodes && NF == 3 { if (tag[++coordinates] == node) { print; exit } }' "$cube")
    awk -v node="$b" -v xyz="$a_coordinates" '
        /^\$Nodes/ { in_nodes = 1; print; getline; print; next }
        /^\$EndNodes/ { in_nodes = 0 }
        in_nodes && NF == 4 { tags = 0; coordinates = 0 }
        in_nodes && NF == 1 { tag[++tags] = $1 }
        in_nodes && NF == 3 && tag[++coordinates] == node { print xyz; next }
        { print }' "$cube" >"$work/flat.msh"
    replace_line "$cube" "$first_triangle" "$triangle $p $q $interior_node" >"$work/not_a_facet.msh"
    replace_line "$cube" "$last_tetrahedron" "$tet $a $b $c 999999" >"$work/dangling.msh"
    head -c 30000 "$data/two_cubes_binary.msh" >"$work/truncated.msh"
    drop_element_block "$data/two_cubes.msh" "$(line_of "$data/two_cubes.msh" '^3 [0-9]+ 4 [0-9]+$' 2)" \
        >"$work/empty_block.msh"
    drop_element_block "$cube" "$tetrahedra_header" >"$work/no_block.msh"
}

# model | pattern the message must match
cases=(
    "nan.msh|nan.msh:line $first_coordinates: a node coordinate is not finite \(nan\)"
    "huge.msh|coordinates that are not finite or not below 1e100"
    "stretched.msh|the target size 0.25 would give about .* elements"
    "inverted.msh|Block .*: 1 polyhedra are inverted or flat"
    "flat.msh|Block .*: [0-9]+ polyhedra are inverted or flat"
    "not_a_facet.msh|Surface .*: 1 polygons are not facets of Block"
    "dangling.msh|uses node 999999, which the file does not define"
    "truncated.msh|truncated.msh:byte [0-9]+: "
    "empty_block.msh|volume 2 has no elements.*unique vertices belong to no component"
    "no_block.msh|the model has no block"
)

make_models
for command in "${commands[@]}"; do
    for entry in "${cases[@]}"; do
        model="${entry%%|*}"
        pattern="${entry#*|}"
        output="$work/out_${model%.msh}"
        words="${command//MODEL/$work/$model}"
        words="${words//OUTPUT/$output}"
        # shellcheck disable=SC2086
        message="$("$tool" $words 2>&1)"
        status=$?
        message="$(tr '\n' ' ' <<<"$message")"
        if [ "$status" -ne 2 ] || ! grep -qE -- "$pattern" <<<"$message"; then
            echo "FAIL: ostra-hybrid $words -> exit $status (expected 2), output: $message"
            failures=$((failures + 1))
        elif compgen -G "$output*" >/dev/null; then
            echo "FAIL: ostra-hybrid $words left an output"
            failures=$((failures + 1))
        else
            passes=$((passes + 1))
        fi
    done
done

finish
