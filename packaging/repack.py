#!/usr/bin/env python3
"""Writes a package again so that the same files give the same bytes wherever and whenever
they are packed: members in order of name, each dated EPOCH and owned by root, files 644
or 755, folders 755 and symbolic links 777, and nothing else of the machine that packed
them (its user, umask, time zone, or the order in which its file system lists a folder).

Usage: repack.py EPOCH PACKAGE...   (NAME.tar.gz, NAME.zip or NAME.deb, rewritten in place)

A Debian package keeps its members in the order dpkg needs; only their headers in the
outer archive are written again (CPack takes their modes from the umask). CPack writes the
archives inside it in a fixed way already.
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
                if not (member.isfile() or member.isdir() or member.issym()):
                    sys.exit(f"{path}: {member.name} is neither a file, a folder nor a link")
                entry = tarfile.TarInfo(member.name)
                entry.type = member.type
                entry.linkname = member.linkname
                # A link's own mode means nothing; tar gives it all the bits.
                entry.mode = 0o777 if member.issym() else mode_of(member.isdir(), member.mode)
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


def repack_debian_package(path, epoch):
    with open(path, "rb") as file:
        archive = file.read()
    if archive[:8] != b"!<arch>\n":
        sys.exit(f"{path}: not an ar archive")
    output, position = bytearray(archive[:8]), 8
    while position < len(archive):
        header = archive[position:position + 60]
        name, size = header[:16], int(header[48:58])
        output += name + b"%-12d%-6d%-6d%-8o%-10d`\n" % (epoch, 0, 0, 0o100644, size)
        output += archive[position + 60:position + 60 + size + size % 2]
        position += 60 + size + size % 2
    return bytes(output)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    epoch = int(sys.argv[1])
    for path in sys.argv[2:]:
        if path.endswith(".tar.gz"):
            data = repack_tarball(path, epoch)
        elif path.endswith(".zip"):
            data = repack_zip(path, epoch)
        elif path.endswith(".deb"):
            data = repack_debian_package(path, epoch)
        else:
            sys.exit(f"{path}: not a .tar.gz, .zip or .deb")
        with open(path + ".new", "wb") as file:
            file.write(data)
        os.replace(path + ".new", path)


if __name__ == "__main__":
    main()
