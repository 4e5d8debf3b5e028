#!/usr/bin/env bash
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, builds the
# default configuration (a Release build with the benchmarks, each test file compiled alone),
# runs the thread tests under ThreadSanitizer, runs each fuzz harness briefly, and runs every
# unit test. Every build treats warnings as errors. Fails when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0

# Each phase prints its wall time and the CPU time (user + system) of everything it ran, so the
# time on a machine with fewer cores can be estimated from a run on a bigger one.
tick=$(getconf CLK_TCK)
cpu_ticks() { # CPU ticks of every finished child of this shell
  local stat
  read -r -a stat </proc/$$/stat
  echo $((stat[15] + stat[16]))
}
phase_total_wall=0
phase_total_cpu=0
phase() { # phase NAME COMMAND...: runs the command as one timed phase
  local phase_name=$1 start cpu0 wall cpu
  shift
  echo "== $phase_name"
  start=$(date +%s%N)
  cpu0=$(cpu_ticks)
  "$@"
  wall=$(( ($(date +%s%N) - start) / 1000000 ))
  cpu=$(( ($(cpu_ticks) - cpu0) * 1000 / tick ))
  phase_total_wall=$((phase_total_wall + wall))
  phase_total_cpu=$((phase_total_cpu + cpu))
  printf -- '-- %s: %d.%03d s wall, %d.%03d s CPU\n' "$phase_name" $((wall / 1000)) $((wall % 1000)) \
         $((cpu / 1000)) $((cpu % 1000))
}

tsan_phase() {
  # The data set is made with the checked build's data tool: one built here would run under
  # ThreadSanitizer, many times slower.
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMG_TSAN=ON -DMG_BENCH=OFF -DMG_TEST_SHARDS=4 -DMG_UNITY_TESTS=ON -DMG_WERROR=ON \
        -DMG_MKDATA="$PWD/build/asan/mkdata" >/dev/null
  if cmake --build build/tsan --target help | grep -q '^mg_tests_threads:'; then
    cmake --build build/tsan -j"$jobs" --target mg_tests_threads mg_data
    (cd build/tsan && ctest --output-on-failure -j"$jobs" -L tsan)
  fi
}

fuzz_build() {
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DMG_FUZZ=ON -DMG_BENCH=OFF -DMG_WERROR=ON >/dev/null
  fuzzers=$(cd tests/fuzz && ls fuzz_*.cpp 2>/dev/null | sed 's/\.cpp$//')
  [ -z "$fuzzers" ] || cmake --build build/fuzz -j"$jobs" --target $fuzzers
}

fuzz_one() { # fuzz_one NAME: runs one harness and leaves its exit status beside its log
  local name=$1 seeds=$PWD/tests/fuzz/seeds/$1 status=0
  mkdir -p "build/fuzz/corpus/$name" "build/fuzz/artifacts/$name"
  [ -d "$seeds" ] || seeds=
  (cd build/fuzz && "./tests/fuzz/$name" -max_total_time="${MG_FUZZ_SECONDS:-15}" -rss_limit_mb=2048 \
      -artifact_prefix="artifacts/$name/" "corpus/$name" $seeds >"logs/$name.log" 2>&1) || status=$?
  echo "$status" >"build/fuzz/logs/$name.status"
}

fuzz_run() {
  # The harnesses run side by side, one a core. Each runs inside build/fuzz, so its corpus, crash
  # files and log stay there.
  local f name names=() running=0 failed=0
  mkdir -p build/fuzz/logs
  rm -f build/fuzz/logs/*.status
  for f in build/fuzz/tests/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    names+=("$name")
    if ((running >= jobs)); then
      wait -n || true
      running=$((running - 1))
    fi
    fuzz_one "$name" &
    running=$((running + 1))
  done
  wait
  for name in "${names[@]}"; do
    echo "-- $name"
    if [ "$(cat "build/fuzz/logs/$name.status")" = 0 ]; then
      tail -n 3 "build/fuzz/logs/$name.log"
    else
      tail -n 40 "build/fuzz/logs/$name.log"
      echo "$name failed: its log is build/fuzz/logs/$name.log, its input in build/fuzz/artifacts/$name/"
      failed=1
    fi
  done
  return "$failed"
}

asan_build() {
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMG_SANITIZE=ON -DMG_BENCH=OFF -DMG_TEST_SHARDS=4 \
        -DMG_UNITY_TESTS=ON -DMG_WERROR=ON >/dev/null
  cmake --build build/asan -j"$jobs"
}

default_build() {
  # The configuration a maintainer builds, in Release for the benchmarks: each test file is
  # compiled alone here, so a test that leans on another file's includes fails to build.
  cmake -S . -B build/default -G Ninja -DCMAKE_BUILD_TYPE=Release -DMG_WERROR=ON >/dev/null
  cmake --build build/default -j"$jobs"
}

asan_test() {
  # The random player among the unit tests keeps the runs that failed (script, save, standard
  # error) beside the fuzzers' output.
  local kept=$PWD/build/fuzz/random_player
  rm -rf "$kept"
  (cd build/asan && MG_RANDOM_PLAYER_OUT="$kept" ctest --output-on-failure -j"$jobs" -L unit)
}

phase "Set-up" bash scripts/setup.sh
phase "AddressSanitizer + UndefinedBehaviorSanitizer build" asan_build
phase "Default build (Release, benchmarks, test files compiled alone)" default_build
phase "ThreadSanitizer build and thread hand-over tests" tsan_phase
if command -v clang++ >/dev/null; then
  phase "Fuzz harnesses build (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer)" fuzz_build
  phase "Fuzz harnesses run" fuzz_run
fi
phase "Unit tests" asan_test
printf -- '-- all: %d.%03d s wall, %d.%03d s CPU\n' $((phase_total_wall / 1000)) $((phase_total_wall % 1000)) \
       $((phase_total_cpu / 1000)) $((phase_total_cpu % 1000))
