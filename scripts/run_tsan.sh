#!/usr/bin/env bash
# Builds the tests of the parallel loops (frame field, smoother,
# parameterization, extraction, and the platform's parallel searches and
# solver) with ThreadSanitizer in build-tsan/ and runs them. Not part of CI:
# slower than run_tests.sh. scripts/tsan.supp lists the suppressed reports.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build-tsan}"
bash "$root/scripts/setup.sh"
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSTRA_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    "${launcher[@]}" >/dev/null
tests=(test_frame_field test_core_geometry test_modification)
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target "${tests[@]}"
cd "$build_dir"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
for test in "${tests[@]}"; do
    echo "== $test"
    "bin/$test"
done
