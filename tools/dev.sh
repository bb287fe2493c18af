#!/usr/bin/env bash
# Developer entry point.
#   tools/dev.sh test      install what is missing, build (default preset) and run every test
#   tools/dev.sh asan      build and run the tests under AddressSanitizer + UBSan
#   tools/dev.sh tsan      build and run the tests under ThreadSanitizer
#   tools/dev.sh gui       install what is missing, build and start the GUI
#   tools/dev.sh deps      only install what is missing
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libboost-dev libboost-regex-dev libboost-date-time-dev
  libtinyxml-dev libutfcpp-dev libglib2.0-dev libglib2.0-bin
  xvfb xauth imagemagick xdg-utils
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

build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(jobs)"
}

run_tests() {
  local preset=$1
  ctest --preset "$preset" -j "$(jobs)"
}

case "${1:-test}" in
  deps) install_deps ;;
  test) install_deps; build default; run_tests default ;;
  asan) install_deps; build asan
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=print_stacktrace=1 run_tests asan ;;
  tsan) install_deps; build tsan
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp" run_tests tsan ;;
  gui)  install_deps; build default; exec ./build/default/programs/Kestrix64 "${@:2}" ;;
  *) echo "usage: tools/dev.sh test|asan|tsan|gui|deps" >&2; exit 2 ;;
esac
