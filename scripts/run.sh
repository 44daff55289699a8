#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the program alone and starts it in the
# caller's current directory (where it keeps its settings file, Vant.ini).
# With nothing changed, a second run starts it at once.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}"
# Configured on the first run only; after that the build itself configures
# again when a CMake file has changed.
if [ ! -f "$ROOT/build/CMakeCache.txt" ]; then
    echo "Configuring build/"
    cmake -S "$ROOT" -B "$ROOT/build" -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$ROOT/build" -j "$(nproc)" --target Vantrel
exec "$ROOT/build/Vantrel" "$@"
