#pragma once

// Makes the kernel refuse unnamed files (open with O_TMPFILE) in the calling
// process and its children from now on, with EOPNOTSUPP, as a file system
// without them does (NFS, FAT). For a child process: it cannot be undone.
// False when the machine's kind of processor is not known here or the
// kernel refuses the filter.
bool RefuseUnnamedFiles();
