#!/usr/bin/env bash
# Builds everything and runs every benchmark (or those whose name matches $1).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
filter="${1:-}"
for bench in "$build_dir"/bench/bench_*; do
    [ -x "$bench" ] || continue
    case "$(basename "$bench")" in *"$filter"*) ;; *) continue ;; esac
    echo "== $(basename "$bench")"
    "$bench" --benchmark_counters_tabular=true
done
