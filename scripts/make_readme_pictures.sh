#!/usr/bin/env bash
# Draws the README's quality pictures (docs/quality_remesh.png and
# docs/quality_elements.png) with the tool as it now is, so that they show
# what a user gets: the hex-dominant remesh of data/sphere_in_cube.msh at size
# 0.15, and the element model it starts from.
# Usage: scripts/make_readme_pictures.sh [PATH_TO_OSTRA_HYBRID]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="${1:-$root/build/bin/ostra-hybrid}"
if [ ! -x "$tool" ]; then
    bash "$root/scripts/build.sh" ostra-hybrid
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tool" --quiet remesh "$root/data/sphere_in_cube.msh" 0.15 "$work/remesh.vtu" \
    --png "$root/docs/quality_remesh.png"
"$tool" --quiet elements "$root/data/sphere_in_cube.msh" 0.15 "$work/elements.vtu" \
    --png "$root/docs/quality_elements.png"
