#!/usr/bin/env bash
# Installs what is needed, builds from scratch and runs every test: the normal build
# (with the test of the Debian package), the sanitizer build, the tests of the threaded
# search under ThreadSanitizer and a bounded fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
rm -rf build/default build/sanitize build/tsan build/fuzz
cmake --workflow --preset default
cmake --workflow --preset sanitize
# The tests of the threaded search (result files, completions, slow inputs on several
# threads) under ThreadSanitizer: a race is a fault even where the result came out right.
cmake --workflow --preset tsan

# Fuzzing: every fuzz_<name> target runs for about a minute over a copy of its seed
# corpus (tests/fuzz/corpus/<name>); a crash or a sanitizer report fails the script and
# leaves the failing input in build/fuzz/. The seed is fixed, so that a run explores the
# same inputs each time and a result can be reproduced (search with other seeds by hand:
# -seed=0 picks one from the clock); an input that once failed belongs in the corpus.
cmake --preset fuzz
cmake --build --preset fuzz -j 8
for target in build/fuzz/bin/fuzz_*; do
  name=$(basename "$target"); name=${name#fuzz_}
  corpus=$(mktemp -d)
  if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$corpus/"; fi
  "$target" -seed=1 -max_total_time=60 -print_final_stats=1 -artifact_prefix=build/fuzz/ "$corpus"
  rm -rf "$corpus"
done
