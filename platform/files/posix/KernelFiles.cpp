/*
 * Tells file systems that expose kernel state from others by the type number that fstatfs reports
 * for an open descriptor.
 */
#include "KernelFiles.h"

#include <linux/magic.h>
#include <sys/statfs.h>

bool IsKernelInterface(int Fd) {
    struct statfs FileSystem = {};
    // A descriptor whose file system cannot be queried gets the same answer as one on an unlisted
    // type.
    if (::fstatfs(Fd, &FileSystem) != 0)
        return false;
    switch (FileSystem.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
        return true;
    default:
        return false;
    }
}
