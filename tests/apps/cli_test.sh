#!/usr/bin/env bash
# End-to-end checks of the ostra-hybrid command-line tool: exit codes,
# messages, progress, reports, outputs written whole or not at all, inputs
# never overwritten.
# Usage: cli_test.sh PATH_TO_OSTRA_HYBRID DATA_DIR
set -u
source "$(dirname "$0")/tool_checks.sh"

printf '$MeshFormat\n4.1 0 8\n$EndMeshFormat\n$Nodes\n1 1 1 1\n3 1 0 1\n1\n0 0 x\n$EndNodes\n' \
    >"$work/bad.msh"
cp "$data/cube.msh" "$work/cube.msh"

# CODE|PATTERN (grep -E, on stdout and stderr)|COMMAND LINE (split on spaces),
# run in order: later cases read what earlier ones wrote.
cases=(
    # info: components by their gmsh tags, edge lengths to choose SIZE from.
    "0|curve 13 has no elements; it is skipped|info $data/sphere_in_cube.msh"
    "0|Components: 10 corners, 13 lines, 7 surfaces, 2 blocks|info $data/sphere_in_cube.msh"
    "0|Block volume 2: TetrahedralSolid3D|info $data/two_cubes.msh"
    "1|  Block volume 1: [0-9]+ polyhedra have a facet on the block's boundary that lies on no surface|info $(dirname "$0")/../data/box_groups_only.msh"
    "0|  Blocks: 0\.[0-9]+ / 0\.[0-9]+ / 0\.[0-9]+$|info $data/cube.msh"
    "0|Topology check: no problem found|info $data/two_cubes_binary.msh"
    # convert, every format.
    "0|Wrote .*two_cubes.vx_brep|convert $data/two_cubes.msh $work/two_cubes.vx_brep"
    "0|Unique vertices: 255|info $work/two_cubes.vx_brep"
    "0|Wrote|convert $work/two_cubes.vx_brep $work/two_cubes.vtu"
    "0|Wrote|convert $work/two_cubes.vx_brep $work/two_cubes.msh"
    "0|Components: 12 corners, 20 lines, 11 surfaces, 2 blocks|info $work/two_cubes.msh"
    "0|Wrote|convert $data/two_cubes.msh $work/two_cubes.inp"
    "0|Wrote|convert $data/two_cubes.msh $work/two_cubes.foam/"
    "0|Wrote|--specified convert $data/two_cubes.msh $work/specified.vtu"
    # elements: the summary, the phases, a report on request.
    "0|Extracted 128 hexahedra in .*, covering [0-9]+\.[0-9]% of the model's volume|elements $data/two_cubes.msh 0.25 $work/elements.vx_brep"
    "0|Extracted 128 hexahedra|elements --specified $data/two_cubes.msh 0.25 $work/specified.vx_brep"
    "0|64 polyhedra, 64 hexahedra|info $work/elements.vx_brep"
    "0|Extracted 128 hexahedra|--threads 1 elements $data/two_cubes.msh 0.25 $work/again.vx_brep"
    "0|^Hexahedra \(.*\): 64 hexahedra in the element model$|elements $data/cube.msh 0.25 $work/c.vtu"
    "0|^Frame field \([0-9.]+ m?s\)$|elements $data/cube.msh 0.25 $work/c.vtu"
    "0|\[FrameFieldSmoother\] Completed in|--verbose elements $data/cube.msh 0.25 $work/cube.vtu"
    "0|Wrote .*e.json|elements $data/cube.msh 0.25 $work/e.vtu --report $work/e.json --png $work/e.png"
    "2|the target size 'big' is not a number|elements $data/two_cubes.msh big $work/e.vtu"
    # remesh: the phase lines add up to the report.
    "0|^Pyramids \(.*\): hexahedra 39 -> 38, pyramids 0 -> 44, tetrahedra 242 -> 217$|remesh $data/cube_internal_line.msh 0.3 $work/pyramids.vtu"
    "0|Wrote .*remeshed.vx_brep|remesh $data/two_cubes.msh 0.25 $work/remeshed.vx_brep --snapshots $work/snapshots"
    "0|Topology check: no problem found|info $work/remeshed.vx_brep"
    "0|^Relaxation \(|remesh $data/cube.msh 0.3 $work/cube_remeshed.vtu --report $work/r.json"
    "2|--snapshots needs a value|remesh $data/cube.msh 0.3 $work/c.vtu --snapshots"
    # tet-remesh: the same names for the same measures as quality.
    "0|^Tetrahedra, 3 r / R: smallest 0\.[0-9]+, mean 0\.[0-9]+$|tet-remesh $data/cube.msh 0.3 $work/t.vtu --report $work/t.json"
    # quality: rounded figures, --report or --json.
    "0|Polyhedra: 0 hexahedra, 0 prisms, 0 pyramids, 774 tetrahedra|quality $data/two_cubes.msh --json $work/q.json --png $work/q.png"
    "0|^Volume: 2 \(hexahedra: 0\.0% of the count, 0\.0% of the volume\)$|quality $data/two_cubes.msh --report $work/q2.json"
    "0|^Hexahedra, scaled Jacobian: smallest [-0-9.]+, mean [0-9.]+$|quality $work/remeshed.vx_brep"
    "2|--json is another name of --report|quality $data/cube.msh --json $work/a.json --report $work/b.json"
    "2|unknown option '--svg'; did you mean '--png'\?|quality $data/cube.msh --svg $work/q.svg"
    "2|--json needs a value|quality $data/cube.msh --json"
    "2|refusing to overwrite|quality $work/q.json --json $work/q.json"
    # The command line itself.
    "0|^ostra-hybrid [0-9]+\.[0-9]+\.[0-9]+$|--version"
    "0|^ostra-hybrid [0-9]+\.[0-9]+\.[0-9]+$|version"
    "0|Exit codes: 0 done|help"
    "2|Usage: ostra-hybrid|"
    "2|unknown option '--snapshot'; did you mean '--snapshots'\?|remesh $data/cube.msh 0.3 $work/c.vtu --snapshot $work/s"
    "2|unknown option '--verbos'; did you mean '--verbose'\?|--verbos info $data/cube.msh"
    "2|unknown option '--frobnicate' \(see 'ostra-hybrid help'\)|info $data/cube.msh --frobnicate"
    "2|unknown command 'remsh'; did you mean 'remesh'\?|remsh $data/cube.msh 0.3 $work/c.vtu"
    "2|unknown command 'remesh-everything'|remesh-everything"
    "2|option '--snapshots' does not apply to 'elements'|elements $data/cube.msh 0.3 $work/c.vtu --snapshots $work/s"
    "2|option '--report' is given twice|remesh $data/cube.msh 0.3 $work/c.vtu --report $work/a.json --report $work/b.json"
    "2|--verbose and --quiet ask for opposite things|--verbose --quiet info $data/cube.msh"
    "2|usage: ostra-hybrid info MODEL|info"
    "2|the target size '-1' must be a finite positive number|elements $data/cube.msh -1 $work/c.vtu"
    "2|--threads needs a positive whole number, not '0'|--threads 0 info $data/cube.msh"
    # Bad input.
    "2|missing.msh: cannot open the file|info $work/missing.msh"
    "2|Unknown model file extension '.stl'|info $data/../README.md.stl"
    "2|bad.msh:line 8: expected a node coordinate, found 'x'|convert $work/bad.msh $work/bad.vtu"
    "2|refusing to overwrite|convert $work/cube.msh $work/./cube.msh"
)
for case in "${cases[@]}"; do
    IFS='|' read -r code pattern words <<<"$case"
    # shellcheck disable=SC2086
    expect "$code" "$pattern" $words
done

check "the .vtu file is VTK XML" "head -c 200 '$work/two_cubes.vtu' | grep -q 'UnstructuredGrid'"
check "the .vtu file has per-cell scaled Jacobian and 3 r / R" \
    "grep -q 'Name=\"scaled_jacobian\"' '$work/two_cubes.vtu' && grep -q 'Name=\"tetrahedron_3r_over_R\"' '$work/two_cubes.vtu'"
check "--specified writes no quality arrays" "! grep -q 'scaled_jacobian' '$work/specified.vtu'"
check "the .inp file has tetrahedra" "grep -q '^\*ELEMENT, TYPE=C3D4' '$work/two_cubes.inp'"
check "the OpenFOAM case has its polyMesh" "test -s '$work/two_cubes.foam/constant/polyMesh/owner'"
check "elements writes the same bytes again, on one thread" \
    "cmp -s '$work/elements.vx_brep' '$work/again.vx_brep'"
for report in e.json r.json t.json q.json q2.json; do
    check "--report writes $report" "grep -q '\"hexahedra_volume_share\"' '$work/$report'"
done
check "the element model's report counts its hexahedra" "grep -q '\"hexahedra\": 64' '$work/e.json'"
for picture in e.png q.png; do
    check "--png draws $picture" "head -c 4 '$work/$picture' | grep -q PNG"
done
for snapshot in param decim relax; do
    check "remesh keeps $snapshot.vx_brep with --snapshots" "[ -s '$work/snapshots/$snapshot.vx_brep' ]"
done
check "no debug snapshot is left in the working directory" "[ ! -e hexes.vx_hso3d ] && [ ! -e relax.vx_brep ]"
check "no output is left after a failed conversion" "[ -z \"\$(ls '$work' | grep bad.vtu)\" ]"
check "the input is untouched" "cmp -s '$data/cube.msh' '$work/cube.msh'"

# Progress off a terminal: one line per phase, no step lines.
progress="$("$tool" remesh "$data/cube.msh" 0.3 "$work/p.vtu" 2>&1 >/dev/null)"
check "off a terminal, each phase is one line" \
    "[ \"\$(grep -c '^Resampling (' <<<\"\$progress\")\" -eq 1 ] && ! grep -q 'started\|\[info\]' <<<\"\$progress\""
# (The element model's three phases show twice where the refined stage one
# is tried beside the plain one.)
check "off a terminal, a remesh prints at most 20 progress lines ($(wc -l <<<"$progress"))" \
    "[ \"\$(wc -l <<<\"\$progress\")\" -le 20 ]"
check "--quiet shows no phase" \
    "! '$tool' --quiet elements '$data/cube.msh' 0.25 '$work/c.vtu' 2>&1 | grep -q 'Frame field'"
# On a terminal: the phase lines, and a status line redrawn in place ("\r"
# and clear-line) with the phase and its elapsed time, removed at the end.
terminal_output="$(script -qec "'$tool' elements '$data/cube.msh' 0.25 '$work/c.vtu'" /dev/null)"
check "a terminal shows the phase on a redrawn status line" \
    "grep -qE \$'\\r\\e\\[K(Frame field|Parameterization|Hexahedra) .*[0-9.]+ m?s' <<<\"\$terminal_output\""
check "a terminal keeps one line per phase" \
    "grep -qE '(^|\\[K)Parameterization \\([0-9.]+ m?s\\)$' <<<\"\$(tr '\\r' '\\n' <<<\"\$terminal_output\")\""
check "the status line is cleared before the result" \
    "grep -q \$'\\e\\[KExtracted\\|^Extracted' <<<\"\$(tr '\\r' '\\n' <<<\"\$terminal_output\")\""

finish
