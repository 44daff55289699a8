#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the system scenarios against a virtual board in a Linux guest under
# qemu: usage run.sh BUILD_DIR. The guest boots Debian's current kernel
# (downloaded once into BUILD_DIR/system-guest, not installed) with uhid and
# hidraw, sees the host's root read-only, and runs tests/system/guest.sh.
# Prints the guest's output and ends with "N passed, N failed"; exits
# non-zero when a scenario failed or the guest did not finish.
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SRC=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
WORK="$BUILD/system-guest"
MODULES=(virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci
         9pnet 9pnet_virtio netfs fscache 9p hid uhid hid-generic)
mkdir -p "$WORK"

# The kernel and the modules the guest loads, from Debian's current kernel package.
if [ ! -f "$WORK/vmlinuz" ]; then
    rm -rf "$WORK/download" "$WORK/kernel"
    mkdir -p "$WORK/download" "$WORK/kernel"
    download_kernel() {
        local package
        package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
        [ -n "$package" ] || return 1
        (cd "$WORK/download" && apt-get download -q "$package" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
        compgen -G "$WORK/download/*.deb" >/dev/null
    }
    # Package lists that are missing or out of date are refreshed once.
    download_kernel || { apt-get update -qq && download_kernel; }
    patterns=('./boot/vmlinuz-*')
    for module in "${MODULES[@]}"; do patterns+=("./lib/modules/*/$module.ko"); done
    dpkg-deb --fsys-tarfile "$WORK"/download/*.deb | tar -x -C "$WORK/kernel" --wildcards "${patterns[@]}"
    cp "$WORK"/kernel/boot/vmlinuz-* "$WORK/vmlinuz.new"
    rm -rf "$WORK/download"
    mv "$WORK/vmlinuz.new" "$WORK/vmlinuz"
fi

# The initramfs: busybox, the modules and the init script.
initrd="$WORK/initrd.gz"
root="$WORK/initramfs"
rm -rf "$root"
mkdir -p "$root/bin" "$root/modules" "$root/proc" "$root/sys" "$root/dev"
cp /bin/busybox "$root/bin/busybox"
for module in "${MODULES[@]}"; do
    find "$WORK/kernel/lib/modules" -name "$module.ko" -exec cp {} "$root/modules/" \;
done
cp "$HERE/init" "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1 > "$initrd")

accel=tcg,thread=multi
[ -w /dev/kvm ] && accel=kvm
log="$WORK/guest.log"
share=security_model=none,readonly=on,multidevs=remap
status=0
timeout 900 qemu-system-x86_64 -accel "$accel" -m 1024 -smp "$(nproc)" \
    -nographic -no-reboot -nodefaults -serial stdio \
    -kernel "$WORK/vmlinuz" -initrd "$initrd" \
    -append "console=ttyS0 quiet panic=-1 vantrel_src=$SRC vantrel_build=$BUILD" \
    -virtfs "local,path=/,mount_tag=hostroot,$share" \
    -virtfs "local,path=$SRC,mount_tag=vantrel_src,$share" \
    -virtfs "local,path=$BUILD,mount_tag=vantrel_build,$share" \
    | tr -d '\r' | tee "$log" || status=$?

passed=$(grep -c '^SYSTEST PASS ' "$log" || true)
failed=$(grep -c '^SYSTEST FAIL ' "$log" || true)
if ! grep -q '^SYSTEST END' "$log" || [ $((passed + failed)) -eq 0 ]; then
    echo "system tests: the guest did not finish or ran no scenario (qemu status $status)"
    failed=$((failed + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
