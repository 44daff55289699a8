#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs inside the test guest as root: starts udev and an X server, then each
# scenario of tst_system in a process of its own, and reports one line
# "SYSTEST PASS name" or "SYSTEST FAIL name" per scenario and "SYSTEST END"
# at the end. Usage: guest.sh BUILD_DIR
BUILD=${1:?usage: guest.sh BUILD_DIR}
export HOME=/tmp PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8
export XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=offscreen
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"

/lib/systemd/systemd-udevd --daemon
Xvfb :99 -screen 0 1024x768x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
for _ in $(seq 100); do [ -S /tmp/.X11-unix/X99 ] && break; sleep 0.1; done
export VANTREL_TEST_DISPLAY=:99

driver="$BUILD/tests/system/tst_system"
for scenario in $("$driver" -functions | sed -n 's/()$//p'); do
    if (cd /tmp && timeout 600 "$driver" "$scenario"); then
        echo "SYSTEST PASS $scenario"
    else
        echo "SYSTEST FAIL $scenario"
    fi
done
echo "SYSTEST END"
