#!/usr/bin/env bash
# Sets up and runs every test: the C++ files checked against .clang-format (clang-format
# 14, the version the file is written for); a normal build and a sanitizer build (ASan +
# UBSan), with warnings as errors (the presets "normal" and "sanitize" of
# CMakePresets.json); each fuzz target for its fixed number of inputs (clang, ASan +
# UBSan); then a build without Google Benchmark, as a user without it has (the preset
# "nobench"), whose installed programs are tried.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
cmake --preset normal >/dev/null
cmake --build --preset normal -j "$jobs"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
scripts/fuzz.sh --build-only
status=0
git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format-14 --dry-run --Werror || status=1
ctest --preset normal -j "$jobs" || status=1
ctest --preset sanitize -j "$jobs" || status=1
(export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
 ctest --test-dir build-fuzz --output-on-failure -j "$jobs") || status=1
cmake --preset nobench >/dev/null
cmake --build --preset nobench -j "$jobs" --target quilry quilinst packaging_tests
ctest --preset nobench --no-tests=error -R '^packaging\.Installed\.' || status=1
exit $status
