#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it in its working directory,
# which holds the user guide readme.txt and receives tmp.out (KESTOR_WORKDIR, default
# $HOME/kestor).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
./scripts/setup.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
workdir="${KESTOR_WORKDIR:-$HOME/kestor}"
mkdir -p "$workdir"
if [ ! -e "$workdir/readme.txt" ]; then
  cp "$root/program/readme.txt" "$workdir/readme.txt"
fi
cd "$workdir"
exec "$root/build/default/bin/KESTOR"
