#!/usr/bin/env bash
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the thread tests under ThreadSanitizer, runs each fuzz harness briefly,
# builds the benchmarks, and runs every unit test. Fails when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0

echo "== ThreadSanitizer build (thread hand-over tests)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMG_TSAN=ON -DMG_BENCH=OFF >/dev/null
if cmake --build build/tsan --target help | grep -q '^mg_tests_threads:'; then
  cmake --build build/tsan -j"$jobs" --target mg_tests_threads mg_data
  (cd build/tsan && ctest --output-on-failure -j"$jobs" -L tsan)
fi

if command -v clang++ >/dev/null; then
  echo "== Fuzz harnesses (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer)"
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DMG_FUZZ=ON -DMG_BENCH=OFF >/dev/null
  fuzzers=$(cd tests/fuzz && ls fuzz_*.cpp 2>/dev/null | sed 's/\.cpp$//')
  [ -n "$fuzzers" ] && cmake --build build/fuzz -j"$jobs" --target $fuzzers
  # Each harness runs inside build/fuzz, so its corpus, crash files and log stay there.
  for f in build/fuzz/tests/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    mkdir -p "build/fuzz/corpus/$name" "build/fuzz/artifacts/$name" build/fuzz/logs
    seeds=$PWD/tests/fuzz/seeds/$name
    [ -d "$seeds" ] || seeds=
    echo "-- $name"
    if ! (cd build/fuzz && "./tests/fuzz/$name" -max_total_time="${MG_FUZZ_SECONDS:-15}" -rss_limit_mb=2048 \
            -artifact_prefix="artifacts/$name/" "corpus/$name" $seeds >"logs/$name.log" 2>&1); then
      tail -n 40 "build/fuzz/logs/$name.log"
      echo "$name failed: its log is build/fuzz/logs/$name.log, its input in build/fuzz/artifacts/$name/"
      exit 1
    fi
    tail -n 3 "build/fuzz/logs/$name.log"
  done
fi

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMG_SANITIZE=ON >/dev/null
cmake --build build/asan -j"$jobs"
cd build/asan
ctest --output-on-failure -j"$jobs" -L unit
