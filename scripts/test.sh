#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: the unit, window
# and real-window tests, then the core again under sanitizers, then bounded fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
bash scripts/sanitize.sh
bash scripts/fuzz.sh
