#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs every test: the test suite, the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# fuzz targets for a short fixed time, the Debian package (lintian, AppStream,
# the packaged program starts), and the system scenarios in a qemu guest
# against a virtual board. Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev \
                 qemu-system-x86 busybox-static cpio udev xvfb xdotool qt6ct \
                 dpkg-dev lintian appstream

# build DIR [cmake options...]: configures and builds everything.
build() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -DBUILD_TESTING=ON "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

export QT_QPA_PLATFORM=offscreen

echo "== build and test"
build "$ROOT/build" -DVANTREL_WERROR=ON
ctest --test-dir "$ROOT/build" --output-on-failure

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
build "$ROOT/build-asan" -DVANTREL_WERROR=ON -DVANTREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$ROOT/build-asan" --output-on-failure

echo "== fuzz targets, a short fixed time each"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$ROOT/build-fuzz" -DVANTREL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/build-fuzz" -j "$(nproc)" --target fuzz_targets
for fuzzer in "$ROOT"/build-fuzz/tests/fuzz/fuzz_*; do
    [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue  # not the build directories
    echo "-- $(basename "$fuzzer")"
    # The whole report when the target fails; its input is kept in build-fuzz/.
    log="$ROOT/build-fuzz/$(basename "$fuzzer").log"
    if "$fuzzer" -max_total_time=20 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$ROOT/build-fuzz/" >"$log" 2>&1; then
        tail -n 3 "$log"
    else
        cat "$log"
        exit 1
    fi
done

echo "== Debian package"
rm -f "$ROOT"/build/vantrel_*.deb
(cd "$ROOT/build" && cpack -G DEB >/dev/null)
deb=$(echo "$ROOT"/build/vantrel_*.deb)
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
lintian --fail-on error "$deb"
extracted=$(mktemp -d)
trap 'rm -rf "$extracted"' EXIT
dpkg-deb -x "$deb" "$extracted"
appstreamcli validate --no-net "$extracted"/usr/share/metainfo/*.metainfo.xml
# The packaged program comes up and stays up.
(cd "$extracted" && exec "$extracted/usr/bin/Vantrel") &
program=$!
sleep 2
if ! kill -0 "$program" 2>/dev/null; then
    echo "the packaged program did not stay up"
    exit 1
fi
kill "$program"
wait "$program" 2>/dev/null || true
echo "the packaged program came up"

echo "== system scenarios: a qemu guest with a virtual board"
bash "$ROOT/tests/system/run.sh" "$ROOT/build"
