#!/usr/bin/env bash
# Builds the core test programs with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs them. Any sanitizer report (memory error, leak,
# undefined behaviour) or failing test fails the script. The window is not built.
#
#   NAVRIK_JOBS=1 scripts/sanitize.sh        (build parallelism; default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${NAVRIK_JOBS:-$(nproc)}
build=$root/build-asan
started=$SECONDS

# float-cast-overflow is not part of GCC's "undefined": hostile coordinates make it matter.
flags="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
# Tests are listed when ctest runs, not at build time, so no test program starts
# during the build.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined,float-cast-overflow" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
  -DNAVRIK_BUILD_TESTS=ON >/dev/null

# Only the core programs that exist in this tree (a module without tests has none).
wanted=(test_places test_cadastral test_selection test_geometry test_gpx test_preview test_lotlist test_sheet test_corpus)
known=$(cmake --build "$build" --target help | sed -n 's/^\([A-Za-z0-9_]*\): .*/\1/p')
targets=()
for t in "${wanted[@]}"; do
  grep -qx "$t" <<<"$known" && targets+=("$t")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "sanitize: no core test program to build" >&2
  exit 1
fi
cmake --build "$build" --target "${targets[@]}" --parallel "$jobs"

# Leaks fail the run too; no suppressions are needed (GDAL, PROJ and GEOS free
# what they keep, or keep it reachable).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

failed=()
for t in "${targets[@]}"; do
  log=$build/$t.log
  echo "sanitize: running $t"
  if "$build/bin/$t" --gtest_brief=1 >"$log" 2>&1 && ! grep -qE 'runtime error:|ERROR: (Address|Leak)Sanitizer' "$log"; then
    grep -E '^\[  (PASSED|SKIPPED) ' "$log" | sed "s/^/  $t /"
  else
    tail -n 80 "$log"
    echo "sanitize: $t FAILED (log: $log)"
    failed+=("$t")
  fi
done
echo "sanitize: ${#targets[@]} programs, ${#failed[@]} failed, $(( SECONDS - started ))s in all"
[ ${#failed[@]} -eq 0 ]
