#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test: GL and video tests under Xvfb, the rest offscreen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/check-format.sh"

build="$root/build/asan"
jobs=${WY_JOBS:-$(nproc 2>/dev/null || echo 4)}
# Debug sections of the linked programs are compressed: uncompressed, the test programs
# of one build take about 7 GB.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DWY_SANITIZE=ON -DWY_BUILD_BENCH=OFF \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,--compress-debug-sections=zlib" >/dev/null
cmake --build "$build" -j "$jobs"

# intercept_tls_get_addr=0: the runtime of GCC 12 takes a thread-local block that happens to
# sit at a certain offset in its page for one with an old C library's header, and reads
# two words before it as an address; the leak check at exit then crashes now and then
# ("Tracer caught signal 11") after a test that passed.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QTWEBENGINE_DISABLE_SANDBOX=1

cd "$build"
status=0
ctest --output-on-failure -j "$jobs" -LE xvfb "$@" || status=$?
if ctest -N -L xvfb | grep -q 'Total Tests: [1-9]'; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j 4 -L xvfb "$@" || status=$?
fi
exit $status
