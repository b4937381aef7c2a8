#!/usr/bin/env bash
# run_sanitizers.sh [thread]: builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitizers/ and runs them (leaks
# included); with "thread", builds the tests of the parallel loops (frame
# field, smoother, parameterization, extraction, the platform's parallel
# searches and solver) with ThreadSanitizer in build-tsan/ and runs them
# (scripts/tsan.supp lists the suppressed reports and why). Slower than
# run_tests.sh; not part of CI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:-address}"
case "$mode" in
    address)
        build_dir="${BUILD_DIR:-$root/build-sanitizers}"
        flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
        targets=()
        ;;
    thread)
        build_dir="${BUILD_DIR:-$root/build-tsan}"
        flags="-fsanitize=thread -fno-omit-frame-pointer"
        targets=(test_frame_field test_core_geometry test_modification test_solvers)
        ;;
    *)
        echo "usage: run_sanitizers.sh [thread]" >&2
        exit 2
        ;;
esac
bash "$root/scripts/setup.sh"
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSTRA_BUILD_BENCHMARKS=OFF -DOSTRA_BUILD_PYTHON=OFF -DCMAKE_CXX_FLAGS="$flags" \
    "${launcher[@]}" >/dev/null
cd "$build_dir"
if [ "$mode" = address ]; then
    cmake --build . -j "${JOBS:-$(nproc)}"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 1800
    exit 0
fi
cmake --build . -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
for test in "${targets[@]}"; do
    echo "== $test"
    "bin/$test"
done
