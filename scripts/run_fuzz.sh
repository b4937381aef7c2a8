#!/usr/bin/env bash
# run_fuzz.sh TARGET SECONDS: builds the libFuzzer targets of the readers with
# Debian's clang (AddressSanitizer and UndefinedBehaviorSanitizer on) in
# build-fuzz/ and fuzzes TARGET (msh, native_brep, hybrid_solid or vtu) for SECONDS
# in one process. The corpus grows in build-fuzz/corpus/TARGET, seeded from the
# bundled models; an input that makes the reader crash is written to
# build-fuzz/crashes/ and the script fails (copy it into
# tests/fuzz/regressions/TARGET/ once fixed).
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: run_fuzz.sh msh|native_brep|hybrid_solid|vtu SECONDS" >&2
    exit 2
fi
target="$1"
seconds="$2"
case "$target" in msh | native_brep | hybrid_solid | vtu) ;; *)
    echo "run_fuzz.sh: unknown target '$target'" >&2
    exit 2
    ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
bash "$root/scripts/setup.sh"
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DOSTRA_BUILD_FUZZERS=ON \
    -DOSTRA_BUILD_TESTS=OFF -DOSTRA_BUILD_BENCHMARKS=OFF -DOSTRA_BUILD_PYTHON=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
    "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target "fuzz_$target" make_fuzz_seeds
corpus="$build_dir/corpus/$target"
if [ ! -d "$corpus" ]; then
    "$build_dir/bin/make_fuzz_seeds" "$root/data" "$build_dir/seeds"
    mkdir -p "$corpus"
    cp "$build_dir/seeds/$target"/* "$corpus/"
fi
mkdir -p "$build_dir/crashes"
# Inputs of at most FUZZ_MAX_LEN bytes (default 8192: the one-cell box model
# whole and the start of the bundled ones) keep executions fast; raise it to
# mutate the bundled models whole. FUZZ_FLAGS adds libFuzzer options (e.g.
# -entropic=0 for more executions per second). The native targets write each input to a
# file: in memory when /dev/shm is there.
if [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$build_dir/bin/fuzz_$target" -max_total_time="$seconds" \
    -max_len="${FUZZ_MAX_LEN:-8192}" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build_dir/crashes/$target-" ${FUZZ_FLAGS:-} "$corpus"
