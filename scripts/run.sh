#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the program and starts it in the caller's
# current directory (where it keeps its settings file, Vant.ini).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}"
build "$ROOT/build"
exec "$ROOT/build/Vantrel" "$@"
