#!/usr/bin/env bash
# End-to-end checks of CAD input and physical groups: STEP parts made by
# gmsh (tests/data/make_cad_parts.py) go through remesh, and so does a box
# gmsh meshed with tetrahedra (an exact grid); a CAD file that is
# missing or not CAD is refused with exit 2 and a message; the groups of an
# MSH model reach the MSH, VTU, OpenFOAM and .inp outputs of a remesh with
# their members (and the element model's); a remeshed .vtu reads back and writes the same bytes.
# Skipped (exit 77) when /usr/bin/python3 has no gmsh module.
# Usage: cad_groups_test.sh PATH_TO_OSTRA_HYBRID DATA_DIR
set -u
source "$(dirname "$0")/tool_checks.sh"

if ! /usr/bin/python3 -c "import gmsh" 2>/dev/null; then
    echo "skipped: /usr/bin/python3 has no gmsh module (Debian package python3-gmsh)"
    exit 77
fi
/usr/bin/python3 "$(dirname "$0")/../data/make_cad_parts.py" "$work" >/dev/null 2>&1 ||
    { echo "FAIL: the CAD parts could not be made"; exit 1; }

# A part drawn in millimetres with fillets and a hole, and two solids sharing
# a face: meshed, remeshed, clean.
# The plate less the hole and the fillets' corners: 7137 mm3.
expect 0 "Volume: 71[34][0-9]" remesh "$work/bracket.step" 2.5 "$work/bracket.msh"
expect 0 "Topology check: no problem found" info "$work/bracket.msh"
expect 0 "hexahedra: 100.0%" remesh "$work/pair.step" 0.25 "$work/pair.inp"
# Eleven faces, the shared one once, each named after its OpenCASCADE tag.
check "pair: 11 surfaces named after the CAD's entities" \
    "[ \"\$(grep -c '^\*SURFACE, NAME=surface_[0-9]*, TYPE=ELEMENT' '$work/pair.inp')\" = 11 ]"

# A box meshed by gmsh comes out as the exact grid of its element model: a
# vertex the relaxation left a hair off a lattice plane, between two
# hexahedra, moves out of their shared facet's way.
expect 0 "Polyhedra: 1000 hexahedra, 0 prisms, 0 pyramids, 0 tetrahedra" \
    remesh "$work/box_0.1.msh" 0.1 "$work/box.msh"

expect 2 "missing.step: cannot open the file" remesh "$work/missing.step" 1 "$work/x.msh"
echo "not a STEP file" >"$work/bad.step"
expect 2 "bad.step: gmsh cannot mesh the file" remesh "$work/bad.step" 1 "$work/x.msh"
# A gmsh module that cannot be imported stands for a missing one.
mkdir "$work/no_gmsh" && echo "raise ImportError('no gmsh')" >"$work/no_gmsh/gmsh.py"
PYTHONPATH="$work/no_gmsh" expect 2 "install the Debian package python3-gmsh" \
    remesh "$work/pair.step" 1 "$work/x.msh"
check "no output after a refused CAD file" "[ ! -e '$work/x.msh' ]"

# Groups survive the remesh with their members, in every output.
grouped="$work/grouped.msh"
expect 0 "inlet \(dimension 2, tag 1\): 1 surface" info "$grouped"
for output in out.msh out.vtu out.inp out.foam; do
    expect 0 "Wrote" remesh "$grouped" 0.25 "$work/$output"
done
for output in out.msh out.vtu; do
    info="$("$tool" info "$work/$output" 2>&1)"
    for line in "inlet (dimension 2, tag 1): 1 surface" "outlet (dimension 2, tag 2): 1 surface" \
        "walls (dimension 2, tag 3): 1 surface" "fluid (dimension 3, tag 4): 1 block"; do
        check "$output keeps '$line'" "grep -qF '$line' <<<\"\$info\""
    done
done
expect 0 "Wrote" elements "$grouped" 0.25 "$work/elements.vtu"
expect 0 "fluid \(dimension 3, tag 4\): 1 block" --partial-cover info "$work/elements.vtu"
check "MSH names the groups" "grep -q '^2 1 \"inlet\"' '$work/out.msh'"
boundary="$work/out.foam/constant/polyMesh/boundary"
check "OpenFOAM has the inlet and outlet patches" \
    "grep -qx '    inlet' '$boundary' && grep -qx '    outlet' '$boundary'"
check "OpenFOAM has the fluid cell zone" "grep -qx 'fluid' '$work/out.foam/constant/polyMesh/cellZones'"
check ".inp has the groups' surfaces and element set" \
    "grep -q '^\*SURFACE, NAME=walls' '$work/out.inp' && grep -q '^\*ELSET, ELSET=fluid$' '$work/out.inp'"
# The outlet and the walls are the same face: the same element faces.
check ".inp outlet and walls hold the same faces" \
    "[ \"\$(sed -n '/NAME=outlet/,/^\*/p' '$work/out.inp' | grep -c S)\" = \"\$(sed -n '/NAME=walls/,/^\*/p' '$work/out.inp' | grep -c S)\" ]"

# A remeshed .vtu reads back whole.
expect 0 "Wrote" convert "$work/out.vtu" "$work/again.vtu"
check "VTU write, read, write gives the same bytes" "cmp -s '$work/out.vtu' '$work/again.vtu'"
expect 0 "Hexahedra, scaled Jacobian" quality "$work/out.vtu"
head -c 600 "$work/out.vtu" >"$work/cut.vtu"
expect 2 "cut.vtu:line [0-9]+:" info "$work/cut.vtu"

# A SIGTERM while gmsh meshes ends gmsh too: the mesher is the tool's child
# and follows it.
# (Meshed at 0.7 mm, gmsh takes seconds: long enough to outlive the tool.)
"$tool" elements "$work/bracket.step" 0.7 "$work/never.vtu" >/dev/null 2>&1 &
tool_pid=$!
for _ in $(seq 100); do
    mesher="$(pgrep -P "$tool_pid" -f cad.py)" && break
    sleep 0.05
done
kill -TERM "$tool_pid"
wait "$tool_pid" 2>/dev/null
sleep 0.5
# (An ended process nobody reaps stays a zombie: it counts as gone.)
check "SIGTERM during the CAD meshing leaves no gmsh process" \
    "[ -n '${mesher:-}' ] && ! ps -o stat= -p '${mesher:-0}' | grep -qv Z"

finish
