#!/usr/bin/python3
"""A FUSE file system that shows a folder read-only, as some file systems show
files that keep no times: every look at a file gives the present time as its
modification and change time. Runs in the foreground until it is unmounted.

    moving_times_fs.py FOLDER MOUNT_POINT
"""
import errno
import os
import sys
import time

import fusepy


class MovingTimes(fusepy.Operations):
    def __init__(self, root):
        self.root = root

    def _path(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def getattr(self, path, fh=None):
        status = os.lstat(self._path(path))
        now = time.time()
        attributes = {key: getattr(status, key) for key in (
            "st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime")}
        attributes["st_mtime"] = now
        attributes["st_ctime"] = now
        return attributes

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise fusepy.FuseOSError(errno.EROFS)
        return os.open(self._path(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)


if __name__ == "__main__":
    fusepy.FUSE(MovingTimes(sys.argv[1]), sys.argv[2], foreground=True, ro=True,
                attr_timeout=0, entry_timeout=0)
