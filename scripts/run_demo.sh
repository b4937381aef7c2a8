#!/usr/bin/env bash
# Builds the tool and runs it on bundled models: prints a two-block model's
# summary and topology check and writes it for ParaView to out/, builds the
# hexahedral element model of two cubes sharing a face, then remeshes them
# into a hex-dominant mesh with its quality report (out/*.vtu, out/*.json).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh" ostra-hybrid
mkdir -p "$root/out"
tool="$build_dir/bin/ostra-hybrid"
"$tool" info "$root/data/sphere_in_cube.msh"
"$tool" convert "$root/data/sphere_in_cube.msh" "$root/out/sphere_in_cube.vtu"
"$tool" elements "$root/data/two_cubes.msh" 0.25 "$root/out/two_cubes_elements.vtu"
"$tool" remesh "$root/data/two_cubes.msh" 0.25 "$root/out/two_cubes_remeshed.vtu" \
    --report "$root/out/two_cubes_quality.json"
