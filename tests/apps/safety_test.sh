#!/usr/bin/env bash
# The tool refuses bad input and bad output paths before any work (exit 2),
# never writes over its input or one of its own outputs, ends a computation
# whose result fails the check before writing with exit 3 and nothing
# written, and leaves no scratch folder or partial file behind, signals
# included. Every output it writes passes the topology check of `info`.
# Usage: safety_test.sh PATH_TO_OSTRA_HYBRID DATA_DIR
set -u
source "$(dirname "$0")/tool_checks.sh"

# Scratch folders go to the work folder, where they can be counted.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
cube="$work/cube.msh"
cp "$data/cube.msh" "$cube"
"$tool" --quiet convert "$cube" "$work/hex.vx_brep" >/dev/null
mkdir -p "$work/d"
cp "$work/hex.vx_brep" "$work/d/hex.vx_brep"
touch "$work/a_file"

# untouched: the inputs still hold what they held, no output appeared and no
# scratch folder or partial file was left.
untouched() {
    cmp -s "$cube" "$data/cube.msh" && cmp -s "$work/d/hex.vx_brep" "$work/hex.vx_brep" &&
        [ ! -e "$work/out.msh" ] && [ ! -e "$work/o.vtu" ] && [ ! -e "$work/r.json" ] &&
        [ -z "$(ls -A "$TMPDIR")" ] && [ -z "$(find "$work" -name '*.tmp*')" ]
}

# Each case: exit code|message|arguments (words split on spaces).
cases=(
    "2|are the same file|remesh $cube 0.25 $work/r.vx_brep --report $work/r.vx_brep"
    "2|is the input: refusing to overwrite it|remesh $cube 0.25 $work/o.vtu --report $cube"
    "2|would be replaced by the snapshot 'hex.vx_brep'|remesh $work/d/hex.vx_brep 0.25 $work/o.vtu --snapshots $work/d"
    "2|would be replaced by the snapshot 'param.vx_brep'|remesh $cube 0.25 $work/d/param.vx_brep --snapshots $work/d"
    "2|--snapshots '.*a_file' is a file|remesh $cube 0.25 $work/o.vtu --snapshots $work/a_file"
    "2|unknown extension '.stl'|remesh $cube 0.25 $work/out.stl"
    "2|unknown extension ''|elements $cube 0.25 $work/out"
    "2|its folder '.*nowhere' does not exist|remesh $cube 0.25 $work/nowhere/out.msh"
    "2|its folder '.*a_file' does not exist|tet-remesh $cube 0.25 $work/a_file/out.msh"
    "2|is a folder|convert $cube $work/d"
    "2|its folder '.*nowhere' does not exist|quality $cube --json $work/nowhere/q.json"
    "2|the target size 1e\+14 is more than 1000 times the model's extent|remesh $cube 1e14 $work/out.msh"
    "2|the target size 1e\+30 is more than 1000 times|remesh $cube 1e30 $work/out.msh"
    "2|the target size 1e\+200 is more than 1000 times|elements $cube 1e200 $work/out.msh"
    "2|the target size 0.0001 would give about 1e\+12 elements|remesh $cube 1e-4 $work/out.msh"
    "2|the target size 1e\+14 is more than|tet-remesh $cube 1e14 $work/out.msh"
    "2|no block has a double vertex attribute named 'temperature'|remesh $cube 0.25 $work/out.msh --following-attribute temperature"
    "2|the model cannot be worked on|remesh $work/inverted.msh 0.25 $work/out.msh"
)
# Every tetrahedron of the cube inverted: the x coordinates negated.
awk '/^\$Nodes/ { nodes = 1 } /^\$EndNodes/ { nodes = 0 }
     nodes && NF == 3 { $1 = -$1 } { print }' "$cube" >"$work/inverted.msh"
for case in "${cases[@]}"; do
    IFS='|' read -r code message words <<<"$case"
    # shellcheck disable=SC2086
    expect "$code" "$message" --quiet $words
    check "$words: inputs untouched, nothing written or left" untouched
done

# A computation either writes an output that passes the topology check, or
# ends with exit 3 and writes nothing.
written_or_refused() {
    local output="$1" cover=""
    shift
    [ "$1" = elements ] && cover=--partial-cover
    "$tool" --quiet "$@" >"$work/log" 2>&1
    local status=$?
    if [ "$status" -eq 0 ]; then
        check "$*: the output passes info" \
            "'$tool' info $cover '$output' 2>&1 | grep -q 'Topology check: no problem found'"
    else
        check "$*: exit 3 (internal failure), not $status" "[ $status -eq 3 ]"
        check "$*: nothing written" "[ ! -e '$output' ]"
        grep -m 1 "internal failure" "$work/log"
    fi
    check "$*: no scratch folder or partial file left" \
        "[ -z \"\$(ls -A '$TMPDIR')\" ] && [ -z \"\$(find '$work' -name '*.tmp*')\" ]"
    rm -f "$output"
}
for model in cube two_cubes sphere_in_cube cylinder; do
    for size in 0.3 2; do
        written_or_refused "$work/out.msh" remesh "$data/$model.msh" "$size" "$work/out.msh"
    done
    written_or_refused "$work/out.msh" tet-remesh "$data/$model.msh" 1 "$work/out.msh"
    written_or_refused "$work/out.vx_brep" elements "$data/$model.msh" 0.25 \
        "$work/out.vx_brep"
done

# A signal mid-run: the scratch folder goes, the process ends by the signal.
for signal in INT TERM; do
    "$tool" --quiet remesh "$data/sphere_in_cube.msh" 0.05 "$work/out.msh" \
        >/dev/null 2>&1 &
    pid=$!
    sleep 2
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    check "SIG$signal: the run ends by the signal ($status)" "[ $status -gt 128 ]"
    check "SIG$signal: no scratch folder, no output" \
        "[ -z \"\$(ls -A '$TMPDIR')\" ] && [ ! -e '$work/out.msh' ]"
done
# A write past the file-size limit: no partial file either.
(
    ulimit -f 4
    "$tool" --quiet convert "$data/sphere_in_cube.msh" "$work/big.vtu" >/dev/null 2>&1
)
status=$?
check "SIGXFSZ: the run ends by the signal ($status)" "[ $status -gt 128 ]"
check "SIGXFSZ: no partial file" "[ -z \"\$(find '$work' -name '*.tmp*')\" ] && [ ! -e '$work/big.vtu' ]"

finish
