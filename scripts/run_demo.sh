#!/usr/bin/env bash
# Builds the tool and runs it on a bundled two-block model: prints the model's
# summary and topology check, and writes it for ParaView to out/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh" ostra-hybrid
mkdir -p "$root/out"
tool="$build_dir/bin/ostra-hybrid"
"$tool" info "$root/data/sphere_in_cube.msh"
"$tool" convert "$root/data/sphere_in_cube.msh" "$root/out/sphere_in_cube.vtu"
