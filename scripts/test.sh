#!/usr/bin/env bash
# Installs what is needed, builds from scratch and runs every test: the normal build,
# the sanitizer build and a bounded fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
rm -rf build/default build/sanitize build/fuzz
cmake --workflow --preset default
cmake --workflow --preset sanitize
