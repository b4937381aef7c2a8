#!/usr/bin/env bash
# Builds the tool and runs it on a bundled model.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh" ostra-hybrid
"$build_dir/bin/ostra-hybrid" version
