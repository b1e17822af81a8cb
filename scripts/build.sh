#!/usr/bin/env bash
# Configures and builds with the presets of CMakePresets.json, warnings as errors:
#   scripts/build.sh [DIR] [cmake args]
# DIR build (the default) is the "default" preset's folder and build-asan the "asan" preset's; any
# other folder gets the "default" preset's settings there. Extra arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}; shift || true
case "$dir" in
    build) preset=default ;;
    build-asan) preset=asan ;;
    *) preset= ;;
esac
if [ -n "$preset" ]; then
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset"
else
    cmake --preset default -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j 2
fi
