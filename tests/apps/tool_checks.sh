# Shared by the end-to-end scripts of the command-line tool, sourced after
# `set -u` with the script's arguments: PATH_TO_OSTRA_HYBRID DATA_DIR.
# Sets tool, data and a work folder removed on exit; counts passes and
# failures; finish prints them and fails when any check failed.
tool="$1"
data="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

# expect CODE PATTERN COMMAND...: runs the tool, checks its exit code and that
# its output (stdout and stderr) matches PATTERN.
expect() {
    local code="$1" pattern="$2"
    shift 2
    local output status
    output="$("$tool" "$@" 2>&1)"
    status=$?
    if [ "$status" -ne "$code" ] || ! grep -qE -- "$pattern" <<<"$output"; then
        echo "FAIL: ostra-hybrid $* -> exit $status (expected $code), output:"
        echo "$output" | head -20
        failures=$((failures + 1))
    else
        passes=$((passes + 1))
    fi
}

# check DESCRIPTION CONDITION: evaluates CONDITION and counts the result.
check() {
    if eval "$2"; then passes=$((passes + 1)); else echo "FAIL: $1"; failures=$((failures + 1)); fi
}

finish() {
    echo "$passes passed, $failures failed"
    [ "$failures" -eq 0 ]
}
