#!/usr/bin/env bash
# Sets up and runs every test: a normal build and a sanitizer build (ASan + UBSan), with
# warnings as errors; each fuzz target for its fixed number of inputs (clang, ASan + UBSan);
# then a build without Google Benchmark, as a user without it has, whose installed programs
# are tried.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILRY_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILRY_SANITIZE=ON -DQUILRY_BENCH=OFF \
  -DQUILRY_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
scripts/fuzz.sh --build-only
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1
ctest --test-dir build-fuzz --output-on-failure -j "$jobs" || status=1
cmake -S . -B build-nobench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILRY_WERROR=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build build-nobench -j "$jobs" --target quilry quilinst install_tests
ctest --test-dir build-nobench --output-on-failure -R '^InstalledTree\.' || status=1
exit $status
