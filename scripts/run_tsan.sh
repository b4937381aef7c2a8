#!/usr/bin/env bash
# The ThreadSanitizer run of the parallel loops' tests (see run_sanitizers.sh).
exec bash "$(dirname "$0")/run_sanitizers.sh" thread
