#!/usr/bin/env bash
# Runs the computing commands of `ostra-hybrid` over models at sizes from a
# fraction to 100 times their input's edge length, and checks that no broken
# output is reported as a success: each run either exits 0 with an output
# whose topology check (`info`) finds nothing, or exits 2 (refused input) or
# 3 (internal failure) with nothing written. One line per run; the last
# line counts the runs by outcome, and the script fails when one is broken.
# The input's edge length is that of a regular tetrahedron of the blocks'
# mean tetrahedron volume.
# Usage: bench/safety_sweep.sh [PATH_TO_OSTRA_HYBRID] MODEL.msh...
# (default: data/*.msh, /work/shared/cases/*.msh and the gmsh-made models of
# bench/make_varied_models.py in /tmp/ostra_survey)
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="${1:-$root/build/bin/ostra-hybrid}"
shift || true
models=("$@")
if [ ${#models[@]} -eq 0 ]; then
    folder=/tmp/ostra_survey
    [ -f "$folder/stacked.msh" ] ||
        /usr/bin/python3 "$root/bench/make_varied_models.py" "$folder" >/dev/null
    models=("$root"/data/*.msh /work/shared/cases/*.msh "$folder"/{torus,cone,box_hole,mm_bracket}.msh)
fi
FACTORS="${FACTORS:-0.5 1 3 10 30 100}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
declare -A outcomes

edge_length() {
    "$tool" quality "$1" 2>/dev/null | awk '
        /^Polyhedra:/ { for (i = 1; i <= NF; ++i) if ($(i + 1) ~ /^tetrahedra/) n = $i }
        /^Volume:/ { v = $2 }
        END { printf "%.6g", (6 * sqrt(2) * v / n) ^ (1 / 3) }'
}

run() {
    local name="$1" output="$2" cover=""
    shift 2
    [ "$1" = elements ] && cover=--partial-cover
    "$tool" --quiet "$@" >"$work/log" 2>&1
    local status=$? outcome
    if [ "$status" -eq 0 ]; then
        if "$tool" info $cover "$output" 2>&1 | grep -q "Topology check: no problem found"; then
            outcome=clean
        else
            outcome=BROKEN
        fi
    elif [ "$status" -eq 2 ] || [ "$status" -eq 3 ]; then
        outcome="exit$status"
        [ -e "$output" ] && outcome=BROKEN
    else
        outcome="CRASH($status)"
    fi
    outcomes[$outcome]=$((${outcomes[$outcome]:-0} + 1))
    printf "%-28s %-40s %s %s\n" "$name" "$*" "$outcome" \
        "$(grep -m 1 -E 'internal failure|error' "$work/log" | cut -c1-100)"
    rm -f "$output"
}

for model in "${models[@]}"; do
    name="$(basename "$model" .msh)"
    length="$(edge_length "$model")"
    for factor in $FACTORS; do
        size="$(awk -v l="$length" -v f="$factor" 'BEGIN { printf "%.4g", l * f }')"
        run "$name x$factor" "$work/out.msh" remesh "$model" "$size" "$work/out.msh"
        [ "$factor" = 1 ] && continue
        run "$name x$factor" "$work/out.msh" tet-remesh "$model" "$size" "$work/out.msh"
        run "$name x$factor" "$work/out.vx_brep" elements "$model" "$size" "$work/out.vx_brep"
    done
done
summary=""
for outcome in "${!outcomes[@]}"; do summary+="$outcome ${outcomes[$outcome]}, "; done
echo "Runs: ${summary%, }"
[ -z "${outcomes[BROKEN]:-}" ] && [ -z "$(printf '%s\n' "${!outcomes[@]}" | grep CRASH)" ]
