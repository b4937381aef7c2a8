#!/usr/bin/env bash
# Evidence that solvers read our exports as they are: installs Debian's
# OpenFOAM and CalculiX (apt-get), then
#  - remeshes every bundled model (data/*.msh) at two sizes into OpenFOAM
#    cases and runs `checkMesh -meshQuality` on them with the quality controls
#    snappyHexMesh uses by default, printing cells, maximum non-orthogonality,
#    maximum skewness and the failed checks;
#  - solves a linear-elastic cantilever with CalculiX on gmsh's tetrahedra and
#    on our hex-dominant remesh of them (scripts/solver_cantilever.py), against
#    beam theory.
# Not part of the test suite: it needs the solvers and takes minutes.
# Usage: check_solvers.sh [WORK_FOLDER]   (default: a new temporary folder)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="${OSTRA_HYBRID:-$root/build/bin/ostra-hybrid}"
work="${1:-$(mktemp -d)}"
mkdir -p "$work"
sizes=(0.25 0.15)

if ! command -v checkMesh >/dev/null || ! command -v ccx >/dev/null ||
    ! /usr/bin/python3 -c "import gmsh" 2>/dev/null; then
    sudo_if_needed=()
    [ "$(id -u)" -eq 0 ] || sudo_if_needed=(sudo)
    "${sudo_if_needed[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get install -y -qq \
        --no-install-recommends openfoam calculix-ccx python3-gmsh >/dev/null
fi
[ -x "$tool" ] || bash "$root/scripts/build.sh" ostra-hybrid
# Debian's OpenFOAM binaries are on the PATH but find their own etc/ folder
# (global controlDict, ...) only through the project's environment.
export WM_PROJECT_DIR="${WM_PROJECT_DIR:-/usr/share/openfoam}"
export FOAM_ETC="${FOAM_ETC:-$WM_PROJECT_DIR/etc}"

# snappyHexMesh's defaults (OpenFOAM's caseDicts/meshQualityDict).
write_quality_dict() {
    cat >"$1/system/meshQualityDict" <<'DICT'
FoamFile
{
    version     2.0;
    format      ascii;
    class       dictionary;
    location    "system";
    object      meshQualityDict;
}

maxNonOrtho         65;
maxBoundarySkewness 20;
maxInternalSkewness 4;
maxConcave          80;
minVol              1e-13;
minTetQuality       1e-15;
minArea             -1;
minTwist            0.02;
minDeterminant      0.001;
minFaceWeight       0.05;
minVolRatio         0.01;
minTriangleTwist    -1;
DICT
}

echo "checkMesh -meshQuality (snappyHexMesh quality controls) on the hex-dominant remeshes"
printf '%-20s %5s %8s %8s %8s %8s %s\n' model size cells hexa max_nonorth max_skew "failed checks"
for model in "$root"/data/*.msh; do
    name="$(basename "$model" .msh)"
    # The binary file holds the same model as two_cubes.msh.
    [ "$name" = two_cubes_binary ] && continue
    for size in "${sizes[@]}"; do
        case_folder="$work/${name}_$size.foam"
        rm -rf "$case_folder"
        if ! "$tool" --quiet remesh "$model" "$size" "$case_folder" >"$work/${name}_$size.remesh.log" 2>&1; then
            printf '%-20s %5s remesh failed (see %s)\n' "$name" "$size" "$work/${name}_$size.remesh.log"
            continue
        fi
        write_quality_dict "$case_folder"
        log="$work/${name}_$size.checkMesh.log"
        checkMesh -case "$case_folder" -meshQuality >"$log" 2>&1 || true
        cells="$(awk '/^ *cells:/ {print $2; exit}' "$log")"
        hexahedra="$(awk '/^ *hexahedra:/ {print $2; exit}' "$log")"
        nonorth="$(awk '/Mesh non-orthogonality Max:/ {print $4; exit}' "$log")"
        skewness="$(awk '/Max skewness =/ {print $4; exit}' "$log")"
        # The topology and geometry failures (lines starting "***") and the
        # quality controls with faces in error.
        failed="$(awk '/^ *\*\*\*/ {sub(/^ *\*\*\*/, ""); out = out sep $0; sep = "; "}
            /Checking faces in error/ {quality = 1}
            quality && /: *[0-9]+$/ && $NF > 0 {
                line = $0; sub(/ *:.*/, "", line); sub(/^ */, "", line)
                out = out sep $NF " " line; sep = "; "}
            END {print out}' "$log")"
        if [ -z "$failed" ]; then
            if grep -q 'Mesh OK' "$log"; then failed="none (Mesh OK)"; else failed="checkMesh did not finish, see $log"; fi
        fi
        printf '%-20s %5s %8s %8s %8s %8s %s\n' "$name" "$size" "${cells:-?}" "${hexahedra:-?}" \
            "${nonorth:-?}" "${skewness:-?}" "$failed"
    done
done
echo
/usr/bin/python3 "$root/scripts/solver_cantilever.py" "$tool" "$work/cantilever"
echo "Logs and cases in $work"
