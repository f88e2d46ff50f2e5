#!/bin/sh
# Usage (as root): tests/qemu_binfmt.sh
# Lets a kernel that runs no 32-bit code itself run 32-bit Linux programs, wine's 32-bit
# loader among them, through qemu's user-mode emulation: binfmt_misc hands every i386
# ELF program to qemu-i386-static. Exits with 1, saying why, where that cannot be done.
set -u
interpreter=/usr/bin/qemu-i386-static
entries=/proc/sys/fs/binfmt_misc
if [ ! -x "$interpreter" ]; then
  echo "no $interpreter (package qemu-user-static)" >&2
  exit 1
fi
if [ ! -e "$entries/register" ] &&
   ! mount -t binfmt_misc binfmt_misc "$entries" 2>/dev/null; then
  echo "binfmt_misc cannot be mounted on $entries here" >&2
  exit 1
fi
if grep -qs "interpreter $interpreter" "$entries"/*; then
  exit 0
fi
# The ELF header of an i386 executable or shared object; F: the kernel opens qemu now,
# so that it works inside containers and chroots too.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
if ! printf '%s' ":velmora-i386:M::$magic:$mask:$interpreter:F" >"$entries/register" 2>/dev/null; then
  echo "binfmt_misc does not take a new entry here" >&2
  exit 1
fi
