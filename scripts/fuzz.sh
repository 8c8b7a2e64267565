#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one for a
# bounded time. The kept crash inputs (fuzz/regressions/<target>/) are replayed
# first and then serve as seeds. Any crash, leak, timeout or property failure
# fails the script.
#
#   scripts/fuzz.sh [seconds-per-target]     (default 20, or NAVRIK_FUZZ_SECONDS)
#   NAVRIK_JOBS=1 scripts/fuzz.sh            (build parallelism; default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-${NAVRIK_FUZZ_SECONDS:-20}}
jobs=${NAVRIK_JOBS:-$(nproc)}
build=$root/build-fuzz
started=$SECONDS

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DNAVRIK_FUZZ=ON -DNAVRIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzzers --parallel "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

shopt -s nullglob
failed=()
summary=()
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  kept=$root/fuzz/regressions/$name
  corpus=$build/corpus/$name
  artifacts=$build/artifacts/$name
  log=$build/logs/$name.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"

  # 1. Every kept input once, as a regression test.
  inputs=("$kept"/*)
  if [ ${#inputs[@]} -gt 0 ]; then
    if ! "$exe" -runs=1 "${inputs[@]}" >"$log" 2>&1; then
      tail -n 40 "$log"
      echo "fuzz: $name FAILED on a kept regression input (log: $log)"
      failed+=("$name")
      continue
    fi
  fi

  # 2. A bounded run; new inputs go to the build tree's corpus, never into fuzz/.
  seeds=()
  [ -d "$kept" ] && seeds+=("$kept")
  if "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    summary+=("$(printf '%-22s %12s executions in %ss' "$name" "${execs:-?}" "$seconds")")
  else
    tail -n 60 "$log"
    echo "fuzz: $name FAILED (log: $log); crashing input(s):"
    ls -1 "$artifacts"
    echo "  keep one as a regression case: cp $artifacts/<file> fuzz/regressions/$name/"
    failed+=("$name")
  fi
done

[ ${#summary[@]} -gt 0 ] && printf 'fuzz: %s\n' "${summary[@]}"
if [ ${#summary[@]} -eq 0 ] && [ ${#failed[@]} -eq 0 ]; then
  echo "fuzz: no fuzz target was built" >&2
  exit 1
fi
echo "fuzz: $(( ${#summary[@]} + ${#failed[@]} )) targets, ${#failed[@]} failed, $(( SECONDS - started ))s in all"
[ ${#failed[@]} -eq 0 ]
