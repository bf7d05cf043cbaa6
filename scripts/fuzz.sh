#!/usr/bin/env bash
# Builds the libFuzzer targets (build-fuzz: clang, ASan + UBSan) and runs them for a while.
#
#   scripts/fuzz.sh [-t SECONDS] [-j PROCESSES] [TARGET...]   run each TARGET (all by default)
#   scripts/fuzz.sh --build-only                              only build them
#   scripts/fuzz.sh --list                                    name the targets
#
# Each target runs for SECONDS (default 300), at most PROCESSES of them at once (default 6).
# A target keeps its growing corpus in build-fuzz/fuzz-work/<target>/corpus (seeded from
# tests/fuzz/corpus/<target>, which is only read), its log beside it, and whatever it
# finds as crash-*, leak-* or timeout-* files there. Exits 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=300
procs=6
build_only=0
list=0
targets=()
while (($#)); do
  case "$1" in
    -t) seconds="$2"; shift 2 ;;
    -j) procs="$2"; shift 2 ;;
    --build-only) build_only=1; shift ;;
    --list) list=1; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

all=()
for src in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  all+=("${name#fuzz_}")
done
if ((list)); then
  printf '%s\n' "${all[@]}"
  exit 0
fi
((${#targets[@]})) || targets=("${all[@]}")
for t in "${targets[@]}"; do
  [ -f "tests/fuzz/fuzz_$t.cpp" ] || { echo "no fuzz target \"$t\" (scripts/fuzz.sh --list)" >&2; exit 2; }
done

scripts/setup.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
      -DQUILRY_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$procs"
((build_only)) && exit 0

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Absolute paths: a target may change its current folder.
run_one() {
  local t=$1 work=$PWD/build-fuzz/fuzz-work/$1
  mkdir -p "$work/corpus"
  build-fuzz/tests/fuzz/fuzz_"$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" "$PWD/tests/fuzz/corpus/$t" >"$work/log" 2>&1 || true
}

echo "running ${targets[*]} for ${seconds} s each, ${procs} at once"
running=0
for t in "${targets[@]}"; do
  if ((running >= procs)); then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
wait

status=0
for t in "${targets[@]}"; do
  work=build-fuzz/fuzz-work/$t
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' || echo "?")
  found=$(find "$work" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'oom-*' | sort)
  if [ -n "$found" ]; then
    status=1
    echo "$t: $runs inputs, FOUND (see $work/log):"
    echo "$found" | sed 's/^/  /'
  else
    echo "$t: $runs inputs, nothing found"
  fi
done
exit $status
