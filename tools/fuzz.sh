#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz) and runs each one for a bounded
# time, starting from its seeds in tests/fuzz/corpus/<target>/. Fails when any
# target finds a crash, a leak, a sanitizer report or a time-out; the input
# that caused it is left in build-fuzz/findings/.
#
#   tools/fuzz.sh [seconds per target] [targets at a time] [target...]
#
# BIGPATCH_FUZZ_FLAGS adds libFuzzer flags; a long run that goes on past its
# findings uses "-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1".
#
# Inputs the fuzzers find are kept in build-fuzz/corpus/<target>/, so a later
# run goes on from where the last one stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-45}
parallel=${2:-4}
shift $(( $# < 2 ? $# : 2 ))

cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DBIGPATCH_SANITIZE=address,undefined -DBIGPATCH_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$parallel" --target fuzz_all

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for seeds in tests/fuzz/corpus/*/; do
    name=$(basename "$seeds")
    [ -x "build-fuzz/tests/fuzz/fuzz_$name" ] && targets+=("$name")
  done
fi

mkdir -p build-fuzz/findings build-fuzz/logs
run_one() {
  local name=$1 seconds=$2
  mkdir -p "build-fuzz/corpus/$name"
  local dict=()
  [ -f "tests/fuzz/dict/$name.dict" ] && dict=(-dict="tests/fuzz/dict/$name.dict")
  # Time-outs and memory limits well above any sound run: a stream of 16 MiB
  # of output takes a fraction of a second. stdout (the decoder's length
  # warnings) is closed; findings are reported on stderr.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "build-fuzz/tests/fuzz/fuzz_$name" \
    -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -close_fd_mask=1 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$name-" "${dict[@]}" ${BIGPATCH_FUZZ_FLAGS:-} \
    "build-fuzz/corpus/$name" "tests/fuzz/corpus/$name" \
    >"build-fuzz/logs/$name.log" 2>&1
  local rc=$?
  local stats
  stats=$(grep -E '^#[0-9]+.*(DONE|cov:)' "build-fuzz/logs/$name.log" | tail -1 || true)
  if [ "$rc" -eq 0 ]; then
    echo "fuzz $name: ok: $stats"
  else
    echo "fuzz $name: FAILED (exit $rc); log build-fuzz/logs/$name.log:"
    grep -E 'ERROR|SUMMARY|check failed|runtime error|Test unit written|timeout|leak' \
      "build-fuzz/logs/$name.log" | head -20
  fi
  return "$rc"
}
export -f run_one

status=0
printf '%s\n' "${targets[@]}" |
  xargs -P "$parallel" -I{} bash -c 'run_one "$1" "$2"' _ {} "$seconds" || status=1
if [ "$status" -ne 0 ]; then
  echo "fuzzing found problems; inputs in build-fuzz/findings/" >&2
  exit 1
fi
echo "fuzzing: every target ran ${seconds}s with no finding"
