#!/usr/bin/env python3
"""Packs files into a .zip that is the same byte for byte whenever and
wherever it is made from the same files.

    make_zip.py ARCHIVE SOURCE_DATE_EPOCH FILE...

Each FILE is stored under its name as given (relative to the current folder),
in the order given, compressed, dated by SOURCE_DATE_EPOCH (seconds since
1970, written as the UTC time that a zip's entries carry) and marked as a
file of a Unix system that anyone may read and, where the file is
executable, run. Nothing else of the file system goes in: no owner, no time
of access or change.
"""

import os
import stat
import sys
import time
import zipfile


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: make_zip.py ARCHIVE SOURCE_DATE_EPOCH FILE...")
    archive, epoch, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    # A zip's entry dates go back to 1980 at the earliest.
    date = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(archive + ".part", "w") as zip_file:
        for name in files:
            mode = 0o755 if os.stat(name).st_mode & stat.S_IXUSR else 0o644
            entry = zipfile.ZipInfo(name, date_time=date)
            entry.create_system = 3
            entry.external_attr = (stat.S_IFREG | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(name, "rb") as data:
                zip_file.writestr(entry, data.read(), compresslevel=9)
    os.replace(archive + ".part", archive)


if __name__ == "__main__":
    main()
