#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang 16, AddressSanitizer + UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs them.
#   bash scripts/fuzz.sh smoke               every target, a fixed number of runs from its seeds
#   bash scripts/fuzz.sh campaign NAME RUNS  one target for RUNS inputs on 1 job per core,
#                                            corpus kept in build-fuzz/corpus/NAME
# A crash, a sanitizer report, a leak or a broken invariant stops the run with a non-zero status
# and leaves the reproducer as build-fuzz/crash-* (keep it as a seed under fuzz/NAME/seeds/).
set -euo pipefail
cd "$(dirname "$0")/.."

readonly smoke_runs=20000
mode=${1:-smoke}

cmake -S . -B build-fuzz -G Ninja -DKORVANA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
targets=()
for dir in fuzz/*/; do
  targets+=("$(basename "$dir")")
done
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]/%/_fuzzer}"

run_target() {
  local name=$1 runs=$2 corpus=$3
  shift 3
  mkdir -p "$corpus"
  # New inputs go to the first folder; the seeds stay as they are. Parallel jobs write their
  # logs into the working folder, so the run happens inside build-fuzz/.
  (cd build-fuzz && ./fuzz/"${name}_fuzzer" "$corpus" "../fuzz/$name/seeds" -runs="$runs" \
    -artifact_prefix=./ -print_final_stats=1 "$@")
}

case "$mode" in
  smoke)
    for name in "${targets[@]}"; do
      echo "== $name"
      scratch=$(mktemp -d)
      status=0
      output=$(run_target "$name" "$smoke_runs" "$scratch" 2>&1) || status=$?
      rm -rf "$scratch"
      if [ "$status" -ne 0 ]; then
        printf '%s\n' "$output" | grep -v '^#' | tail -40 >&2
        echo "fuzz target $name failed" >&2
        exit 1
      fi
      printf '%s\n' "$output" | grep -E '^(Done|stat::number_of_executed_units)' || true
    done
    ;;
  campaign)
    name=${2:?name of a target: ${targets[*]}}
    runs=${3:-10000000}
    jobs=$(nproc)
    # Each of the jobs runs its share; together they cover RUNS inputs.
    run_target "$name" $((runs / jobs)) "$PWD/build-fuzz/corpus/$name" -jobs="$jobs" -workers="$jobs"
    ;;
  *)
    echo "usage: bash scripts/fuzz.sh [smoke | campaign NAME [RUNS]]" >&2
    exit 2
    ;;
esac
