#!/usr/bin/env bash
# Developer entry point.
#   tools/dev.sh test      install what is missing, build (default preset) and run every test
#   tools/dev.sh asan      build and run the tests under AddressSanitizer + UBSan
#   tools/dev.sh tsan      build and run the tests under ThreadSanitizer
#   tools/dev.sh tsan-threaded  the same, for the test programs of the threaded libraries only
#   tools/dev.sh fuzz [SECONDS]  build the fuzz targets (clang) and run each SECONDS (default 60)
#   tools/dev.sh gui       install what is missing, build the programs and the help book
#                          (no tests, no benchmarks) and start the GUI
#   tools/dev.sh deps      only install what is missing
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libboost-dev libboost-regex-dev libboost-date-time-dev
  libtinyxml-dev libutfcpp-dev libabsl-dev libglib2.0-dev libglib2.0-bin libcairo2-dev locales
  xvfb xauth imagemagick xdg-utils xdotool openbox
  gdu ncdu lld
)

# ccache: paths inside this clone are hashed relative to its top folder and the build folder's
# own path is left out of debug-information hashes, so a second clone (CI's fresh checkout)
# reuses what the first compiled. The precompiled toolkit header and the units that include it
# are cached too (pch_defines, time_macros; a fresh checkout's headers all carry new times).
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"


install_deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }
# Test programs spend most of their time waiting (timers, child programs, the X server;
# platform_tests: 16 s elapsed for 2 s of processor time), so ctest runs twice as many as there
# are cores. Each GUI test starts its own X server (xvfb-run -a tries the next display when two
# pick the same one).
test_jobs() { echo $(( $(jobs) * 2 )); }

# What the fuzz build needs beyond PACKAGES: clang and its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
install_fuzz_deps() { local PACKAGES=("${FUZZ_PACKAGES[@]}"); install_deps; }

# The test programs of the libraries that run threads (ThreadPool, the space's writers and
# incidence rebuild, the disk store's scans, the platform's waits and notifications).
TSAN_THREADED=(framework_core_tests graph_tests platform_tests lowlevel_tests disk_tests)

# Runs every fuzz target for $1 seconds on its committed seeds (in a scratch copy) with its
# dictionary; FUZZ_WORKERS (default 1) runs that many processes per target. Targets run side
# by side, as many at a time as the cores hold their workers; each one's output goes to
# build/fuzz/logs/<target>.log and its last lines are printed when it ends. Fails when a
# target meets a crash, leak, time-out or memory blow-up; the input is left in build/fuzz/findings.
fuzz_one() {
  local target=$1 seconds=$2 workers=$3 dir=build/fuzz
  local work="$dir/corpus/$target" log="$dir/logs/$target.log"
  mkdir -p "$work"
  local args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=16384
              -artifact_prefix="$dir/findings/$target-" -print_final_stats=1)
  [ -f "fuzz/dict/$target.dict" ] && args+=(-dict="fuzz/dict/$target.dict")
  [ "$workers" -gt 1 ] && args+=(-fork="$workers")
  local status=0
  ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16 UBSAN_OPTIONS=print_stacktrace=1 \
    "$dir/fuzz/$target" "${args[@]}" "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  { echo "== $target: ${seconds} s, $workers worker(s)"; tail -n 25 "$log"; } 2>&1
  [ "$status" -eq 0 ] || echo "fuzz: $target failed (input in $dir/findings)" >&2
  echo "$status" >"$dir/logs/$target.status"
}

run_fuzzers() {
  local seconds=${1:-60} workers=${FUZZ_WORKERS:-1} dir=build/fuzz
  local side_by_side=$(( $(jobs) / workers )) failed=0 target
  [ "$side_by_side" -ge 1 ] || side_by_side=1
  mkdir -p "$dir/findings" "$dir/logs"
  rm -f "$dir"/logs/*.status
  for target in fuzz/corpus/*/; do
    while [ "$(builtin jobs -rp | wc -l)" -ge "$side_by_side" ]; do wait -n || true; done
    fuzz_one "$(basename "$target")" "$seconds" "$workers" &
  done
  wait
  # A target that left no status ended before it could write one.
  for target in fuzz/corpus/*/; do
    [ "$(cat "$dir/logs/$(basename "$target").status" 2>/dev/null)" = 0 ] || failed=1
  done
  return "$failed"
}

# KESTRIX_CMAKE_ARGS: extra configure arguments for every preset (CI leaves the benchmarks out
# and links faster with less debug information; see .ci/run).
configure() {
  local preset=$1
  # shellcheck disable=SC2086  # the arguments are split on purpose
  cmake --preset "$preset" ${KESTRIX_CMAKE_ARGS:-} >/dev/null
}

# Extra arguments name the targets to build (default: all).
build() {
  local preset=$1
  configure "$preset"
  cmake --build --preset "$preset" -j "$(jobs)" ${2:+--target "${@:2}"}
}

# What the GUI needs to run: the GUI, the service, the service manager's helper that starts
# the service at boot, and the help book beside the GUI.
GUI_TARGETS=(Kestrix64 KestrixService kestrix-services kestrix_help)

# Runs the tests, then lists the cases that skipped and fails on a skip tests/skips.txt does not
# allow (ctest counts a program whose cases skipped as passed). Extra arguments go to ctest.
run_tests() {
  local preset=$1 status=0
  rm -rf "build/$preset/test-results"
  ctest --preset "$preset" -j "$(test_jobs)" "${@:2}" || status=$?
  bash tools/check-skips.sh "build/$preset" || status=1
  return "$status"
}

# The tests under ThreadSanitizer. Its reports go to files, also those of the programs the tests
# start (whose standard error the tests keep in their own temporary folders), and are printed
# at the end.
run_tsan_tests() {
  local reports="$PWD/build/tsan/tsan-reports" status=0 report
  rm -rf "$reports"
  mkdir -p "$reports"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp log_path=$reports/report" \
    run_tests tsan "$@" || status=$?
  for report in "$reports"/report*; do
    [ -e "$report" ] || continue
    echo "== ThreadSanitizer report $report"
    cat "$report"
  done
  return "$status"
}

case "${1:-test}" in
  deps) install_deps ;;
  test) install_deps; build default; run_tests default ;;
  asan) install_deps; build asan
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=print_stacktrace=1 run_tests asan ;;
  tsan) install_deps; build tsan; run_tsan_tests ;;
  tsan-threaded) install_deps; build tsan "${TSAN_THREADED[@]}"
        run_tsan_tests -R "^($(IFS='|'; echo "${TSAN_THREADED[*]}"))\$" ;;
  fuzz) install_deps; install_fuzz_deps; build fuzz; run_fuzzers "${2:-60}" ;;
  gui)  install_deps; build default "${GUI_TARGETS[@]}"; exec ./build/default/programs/Kestrix64 "${@:2}" ;;
  *) echo "usage: tools/dev.sh test|asan|tsan|tsan-threaded|fuzz [SECONDS]|gui|deps" >&2; exit 2 ;;
esac
