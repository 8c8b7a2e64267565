#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: the unit, window
# and real-window tests, then the core again under sanitizers, then bounded fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The benchmark is built too (not run), so a change that breaks it is seen here.
bash scripts/build.sh -DNAVRIK_BUILD_BENCH=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
bash scripts/sanitize.sh
bash scripts/fuzz.sh
