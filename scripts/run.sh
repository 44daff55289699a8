#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing (the Debian packages, and the udev rule that gives
# the user at the seat access to the board), builds the program alone and
# starts it in the caller's current directory (where it keeps its settings
# file, Vant.ini). With nothing changed, a second run starts it at once.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Installs the udev rule where an administrator's rules go, unless a copy is
# installed already, and applies it to the boards plugged in.
install_udev_rule() {
    local dir rule="$ROOT/packaging/udev/70-vantrel.rules" target=/etc/udev/rules.d/70-vantrel.rules
    for dir in /etc/udev/rules.d /run/udev/rules.d /usr/local/lib/udev/rules.d /usr/lib/udev/rules.d /lib/udev/rules.d; do
        [ -e "$dir/70-vantrel.rules" ] && return 0
    done
    local apply="udevadm control --reload-rules && udevadm trigger --subsystem-match=hidraw --action=change"
    if ! can_be_root; then
        echo "No udev rule gives you access to the board; as root, run: install -D -m 644 $rule $target && $apply"
        return 0
    fi
    as_root install -D -m 644 "$rule" "$target"
    if [ -S /run/udev/control ]; then
        as_root udevadm control --reload-rules
        as_root udevadm trigger --subsystem-match=hidraw --action=change
        echo "Installed the udev rule $target and applied it: a board plugged in is now yours to switch."
    else
        echo "Installed the udev rule $target; udev is not running here, so it applies once udev runs."
    fi
}

install_packages "${BUILD_PACKAGES[@]}"
install_udev_rule
# Configured on the first run only; after that the build itself configures
# again when a CMake file has changed.
if [ ! -f "$ROOT/build/CMakeCache.txt" ]; then
    echo "Configuring build/"
    cmake -S "$ROOT" -B "$ROOT/build" -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$ROOT/build" -j "$(nproc)" --target Vantrel
exec "$ROOT/build/Vantrel" "$@"
