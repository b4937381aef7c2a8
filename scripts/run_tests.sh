#!/usr/bin/env bash
# Builds everything and runs the whole test suite, then a few seconds of
# fuzzing of each reader (a clang build in build-fuzz/, see run_fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
cd "$build_dir"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600
for target in msh native_brep hybrid_solid vtu; do
    bash "$root/scripts/run_fuzz.sh" "$target" "${FUZZ_SECONDS:-5}"
done
