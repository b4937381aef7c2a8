#!/usr/bin/env bash
# End-to-end checks of the ostra-hybrid command-line tool: exit codes,
# messages, outputs written whole or not at all, inputs never overwritten.
# Usage: cli_test.sh PATH_TO_OSTRA_HYBRID DATA_DIR
set -u
source "$(dirname "$0")/tool_checks.sh"



# The sphere's two pole curves have no elements: skipped with a warning.
expect 0 "curve 13 has no elements; it is skipped" info "$data/sphere_in_cube.msh"
expect 0 "Components: 10 corners, 13 lines, 7 surfaces, 2 blocks" info "$data/sphere_in_cube.msh"
expect 0 "Topology check: no problem found" info "$data/two_cubes_binary.msh"
expect 0 "Wrote .*two_cubes.vx_brep" convert "$data/two_cubes.msh" "$work/two_cubes.vx_brep"
expect 0 "Unique vertices: 255" info "$work/two_cubes.vx_brep"
expect 0 "Wrote" convert "$work/two_cubes.vx_brep" "$work/two_cubes.vtu"
check "the .vtu file is VTK XML" "head -c 200 '$work/two_cubes.vtu' | grep -q 'UnstructuredGrid'"
expect 0 "Wrote" convert "$work/two_cubes.vx_brep" "$work/two_cubes.msh"
expect 0 "Components: 12 corners, 20 lines, 11 surfaces, 2 blocks" info "$work/two_cubes.msh"
expect 0 "Wrote" convert "$data/two_cubes.msh" "$work/two_cubes.inp"
check "the .inp file has tetrahedra" "grep -q '^\*ELEMENT, TYPE=C3D4' '$work/two_cubes.inp'"
expect 0 "Wrote" convert "$data/two_cubes.msh" "$work/two_cubes.foam/"
check "the OpenFOAM case has its polyMesh" "test -s '$work/two_cubes.foam/constant/polyMesh/owner'"

expect 0 "Extracted 128 hexahedra" elements "$data/two_cubes.msh" 0.25 "$work/elements.vx_brep"
expect 0 "Extracted 128 hexahedra" elements --specified "$data/two_cubes.msh" 0.25 "$work/specified.vx_brep"
expect 0 "64 polyhedra, 64 hexahedra" info "$work/elements.vx_brep"
expect 0 "Extracted 128 hexahedra" --threads 1 elements "$data/two_cubes.msh" 0.25 "$work/again.vx_brep"
check "elements writes the same bytes again, on one thread" \
    "cmp -s '$work/elements.vx_brep' '$work/again.vx_brep'"
expect 0 "\[FrameFieldSmoother\] Completed in" --verbose elements "$data/cube.msh" 0.25 "$work/cube.vtu"
expect 0 "Phase 2: FrameFieldParameterization at" elements "$data/cube.msh" 0.25 "$work/c.vtu"
# On a terminal: one status line redrawn in place ("\r" and clear-line), removed at the end.
terminal_output="$(script -qec "'$tool' elements '$data/cube.msh' 0.25 '$work/c.vtu'" /dev/null)"
check "a terminal shows the phase on one redrawn line" \
    "grep -q \$'\\r\\e\\[KPhase 1 FrameFieldSmoother, step 1: ' <<<\"\$terminal_output\""
check "the status line is cleared before the result" \
    "grep -q \$'\\e\\[KExtracted' <<<\"\$terminal_output\""
check "--quiet shows no phase" \
    "! '$tool' --quiet elements '$data/cube.msh' 0.25 '$work/c.vtu' 2>&1 | grep -q Phase"
expect 2 "the target size 'big' is not a number" elements "$data/two_cubes.msh" big "$work/e.vtu"
check "no debug snapshot is left in the working directory" "[ ! -e hexes.vx_hso3d ]"

expect 0 "Wrote .*remeshed.vx_brep" remesh "$data/two_cubes.msh" 0.25 "$work/remeshed.vx_brep" \
    --snapshots "$work/snapshots"
for snapshot in param decim relax; do
    check "remesh keeps $snapshot.vx_brep with --snapshots" "[ -s '$work/snapshots/$snapshot.vx_brep' ]"
done
expect 0 "Topology check: no problem found" info "$work/remeshed.vx_brep"
expect 0 "Wrote" remesh "$data/cube.msh" 0.3 "$work/cube_remeshed.vtu"
check "remesh leaves no snapshot in the working directory" "[ ! -e relax.vx_brep ]"
expect 2 "--snapshots needs a value" remesh "$data/cube.msh" 0.3 "$work/c.vtu" --snapshots

expect 2 "usage: ostra-hybrid info MODEL" info
expect 0 "Polyhedra: 0 hexahedra, 0 prisms, 0 pyramids, 774 tetrahedra" \
    quality "$data/two_cubes.msh" --json "$work/q.json" --png "$work/q.png"
check "the quality JSON counts the tetrahedra" "grep -q '\"tetrahedra\": 774' '$work/q.json'"
check "the quality picture is a PNG" "head -c 4 '$work/q.png' | grep -q PNG"
expect 2 "usage: ostra-hybrid quality MODEL" quality "$data/cube.msh" --svg "$work/q.svg"
expect 2 "usage: ostra-hybrid quality MODEL" quality "$data/cube.msh" --json
expect 2 "refusing to overwrite" quality "$work/q.json" --json "$work/q.json"
expect 2 "unknown command 'remesh-everything'" remesh-everything
expect 2 "--threads needs a positive whole number, not '0'" --threads 0 info "$data/cube.msh"
expect 2 "missing.msh: cannot open the file" info "$work/missing.msh"
expect 2 "Unknown model file extension '.stl'" info "$data/../README.md.stl"
printf '$MeshFormat\n4.1 0 8\n$EndMeshFormat\n$Nodes\n1 1 1 1\n3 1 0 1\n1\n0 0 x\n$EndNodes\n' \
    > "$work/bad.msh"
expect 2 "bad.msh:line 8: expected a node coordinate, found 'x'" convert "$work/bad.msh" "$work/bad.vtu"
check "no output is left after a failed conversion" "[ -z \"\$(ls '$work' | grep bad.vtu)\" ]"
cp "$data/cube.msh" "$work/cube.msh"
expect 2 "refusing to overwrite" convert "$work/cube.msh" "$work/./cube.msh"
check "the input is untouched" "cmp -s '$data/cube.msh' '$work/cube.msh'"

finish
