#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it in its working directory,
# which holds the user guide readme.txt and receives tmp.out (KESTOR_WORKDIR, default
# $HOME/kestor). The build tree's launcher makes the directory and keeps its user guide
# as new as the program's, as the installed command does.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
./scripts/setup.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
exec "$root/build/default/bin/kestor" --workdir
