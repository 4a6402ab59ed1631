#include "SystemCallFaults.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Installs a seccomp filter whose Rules run on each system call of this
// machine's kind of processor, after the call's number has been loaded; every
// call that they let fall through is allowed.
bool InstallFilter(const std::vector<sock_filter>& Rules) {
#if defined(__x86_64__)
    constexpr unsigned Architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned Architecture = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    std::vector<sock_filter> Filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    Filter.insert(Filter.end(), Rules.begin(), Rules.end());
    Filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog Program{static_cast<unsigned short>(Filter.size()), Filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Program) == 0;
}

sock_filter FailWith(int Error) {
    return BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(Error) & 0xffff));
}

} // namespace

bool FailSystemCall(long Number, int Error) {
    return InstallFilter({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(Number), 0, 1),
        FailWith(Error),
    });
}

bool TrapSystemCall(long Number) {
    return InstallFilter({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(Number), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
    });
}

bool RefuseUnnamedFiles() {
    // openat with the kernel's own O_TMPFILE bit among its flags (the low
    // half of the third argument) fails; every other call goes through.
    // glibc's O_TMPFILE adds O_DIRECTORY, which other opens have too.
    constexpr unsigned UnnamedFileBit = 020000000;
    return InstallFilter({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, UnnamedFileBit, 0, 1),
        FailWith(EOPNOTSUPP),
    });
}

std::string SystemCallFiltersRefused() {
    const pid_t Child = ::fork();
    if (Child == 0)
        ::_exit(InstallFilter({}) ? 0 : (errno & 0xff));
    int Status = 0;
    if (Child < 0 || ::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status))
        return "no child process to try a seccomp filter in";
    if (WEXITSTATUS(Status) == 0)
        return "";
    return std::string("the system refuses seccomp filters (prctl PR_SET_SECCOMP: ") +
           std::strerror(WEXITSTATUS(Status)) + "), as qemu-user does";
}
