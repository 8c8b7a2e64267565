#!/usr/bin/env bash
# The benchmark: builds the program in Release into build-bench/, makes the synthetic
# maps once (build-bench/bench-data/, about 3.5 GB for 300k, 3M and 5M parcels) and prints
# the table of times, peak memories and targets; the table is also written to
# build-bench/bench-results.md. Not part of the test command; takes a few minutes.
# Extra arguments go to `navrik_bench run` (e.g. --repeat 5, --core).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${NAVRIK_BENCH_BUILD:-build-bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNAVRIK_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target navrik_bench --parallel "${NAVRIK_BENCH_JOBS:-$(nproc)}"
"$build/bin/navrik_bench" run --out "$build/bench-results.md" "$@"
