#include "NoUnnamedFiles.h"

#include <cerrno>
#include <cstddef>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

bool RefuseUnnamedFiles() {
#if defined(__x86_64__)
    constexpr unsigned Architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned Architecture = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    // openat with the kernel's own O_TMPFILE bit among its flags (the low
    // half of the third argument) fails; every other call goes through.
    // glibc's O_TMPFILE adds O_DIRECTORY, which other opens have too.
    constexpr unsigned UnnamedFileBit = 020000000;
    sock_filter Filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, UnnamedFileBit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog Program{sizeof Filter / sizeof Filter[0], Filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Program) == 0;
}
