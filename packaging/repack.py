#!/usr/bin/env python3
"""Writes a tarball or zip again so that the same files give the same bytes wherever and
whenever they are packed: members in order of name, each dated EPOCH and owned by root,
files 644 or 755 and folders 755, and nothing else of the machine that packed them (its
user, umask, time zone, or the order in which its file system lists a folder).

Usage: repack.py EPOCH ARCHIVE...   (ARCHIVE: NAME.tar.gz or NAME.zip, rewritten in place)
"""
import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def mode_of(is_folder, mode):
    return 0o755 if is_folder or mode & 0o111 else 0o644


def repack_tarball(path, epoch):
    with tarfile.open(path, "r:gz") as source:
        members = [(member, source.extractfile(member).read() if member.isfile() else None)
                   for member in source.getmembers()]
    output = io.BytesIO()
    # No name and no time in the gzip header either.
    with gzip.GzipFile(filename="", mode="wb", fileobj=output, compresslevel=9, mtime=0) as packed:
        with tarfile.open(fileobj=packed, mode="w", format=tarfile.GNU_FORMAT) as tarball:
            for member, data in sorted(members, key=lambda pair: pair[0].name):
                if not (member.isfile() or member.isdir()):
                    sys.exit(f"{path}: {member.name} is neither a file nor a folder")
                entry = tarfile.TarInfo(member.name)
                entry.type = member.type
                entry.mode = mode_of(member.isdir(), member.mode)
                entry.mtime = epoch
                entry.uid = entry.gid = 0
                entry.uname = entry.gname = "root"
                entry.size = len(data) if data is not None else 0
                tarball.addfile(entry, io.BytesIO(data) if data is not None else None)
    return output.getvalue()


def repack_zip(path, epoch):
    # A zip holds local times with no zone: the release's time in UTC. Its format starts
    # in 1980.
    date_time = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(path) as source:
        members = [(member, source.read(member)) for member in source.infolist()]
    output = io.BytesIO()
    with zipfile.ZipFile(output, "w") as archive:
        for member, data in sorted(members, key=lambda pair: pair[0].filename):
            entry = zipfile.ZipInfo(member.filename, date_time)
            entry.create_system = 3  # Unix, for the modes
            is_folder = member.is_dir()
            entry.external_attr = ((0o040000 if is_folder else 0o100000)
                                   | mode_of(is_folder, member.external_attr >> 16)) << 16
            if is_folder:
                entry.external_attr |= 0x10  # the MS-DOS folder flag
                archive.writestr(entry, data)
            else:
                archive.writestr(entry, data, zipfile.ZIP_DEFLATED, 9)
    return output.getvalue()


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    epoch = int(sys.argv[1])
    for path in sys.argv[2:]:
        if path.endswith(".tar.gz"):
            data = repack_tarball(path, epoch)
        elif path.endswith(".zip"):
            data = repack_zip(path, epoch)
        else:
            sys.exit(f"{path}: neither .tar.gz nor .zip")
        with open(path + ".new", "wb") as file:
            file.write(data)
        os.replace(path + ".new", path)


if __name__ == "__main__":
    main()
