#pragma once

#include <string>

// System calls that fail as a failing disk, a full one or another file system
// makes them fail, through a seccomp filter in the calling process and its
// children. For a child process: a filter cannot be undone. Each returns
// false when the machine's kind of processor is not known here or the kernel
// refuses the filter.

// Every call of the system call Number (SYS_fsetxattr and the like) fails
// with Error from now on, without reaching the kernel.
bool FailSystemCall(long Number, int Error);

// Every call of the system call Number traps from now on: the calling thread
// gets SIGSYS at once, inside the call, which then fails (ENOSYS) without
// reaching the kernel. A handler of SIGSYS sees what holds while the call is
// made.
bool TrapSystemCall(long Number);

// Unnamed files (open with O_TMPFILE) fail from now on with EOPNOTSUPP, as on
// a file system without them (NFS, FAT).
bool RefuseUnnamedFiles();

// Why no filter can be had here, or empty where one can: tried in a child
// process, which the filter then dies with. User-mode emulators such as
// qemu-user refuse seccomp filters, which would judge the emulator's own
// system calls.
std::string SystemCallFiltersRefused();
