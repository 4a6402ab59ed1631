#include "Child.h"

#include <cstdlib>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

std::string InChild(const std::function<std::string()>& Work) {
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return "no pipe";
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
        const std::string Message = Work();
        (void)!::write(Pipe[1], Message.data(), Message.size());
        ::_exit(0);
    }
    ::close(Pipe[1]);
    std::string Message;
    char Buffer[256];
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Message.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return WIFEXITED(Status) ? Message : "killed";
}

bool BecomeUser(const TestUser& User) {
    return ::setgroups(User.Groups.size(), User.Groups.data()) == 0 &&
           ::setresgid(User.Gid, User.Gid, User.Gid) == 0 &&
           ::setresuid(User.Uid, User.Uid, User.Uid) == 0;
}

namespace {

// The accounts that this test program made, removed when it ends. Children
// end with _exit and leave them alone.
struct MadeAccounts {
    std::vector<std::string> Users, Groups;
    ~MadeAccounts() {
        for (const std::string& User : Users)
            (void)!std::system(("userdel " + User + " 2>/dev/null").c_str());
        for (const std::string& Group : Groups)
            (void)!std::system(("groupdel " + Group + " 2>/dev/null").c_str());
    }
} Made;

} // namespace

std::optional<TestUser> MachineUser(const std::string& Name, const std::string& Team) {
    if (::geteuid() != 0)
        return std::nullopt;
    if (!::getgrnam(Team.c_str()) &&
        std::system(("groupadd " + Team + " 2>/dev/null").c_str()) == 0)
        Made.Groups.push_back(Team);
    if (!::getpwnam(Name.c_str()) &&
        std::system(("useradd --system --no-create-home --user-group --shell /usr/sbin/nologin "
                     "--groups " +
                     Team + " " + Name + " 2>/dev/null")
                        .c_str()) == 0)
        Made.Users.insert(Made.Users.begin(), Name);
    const passwd* User = ::getpwnam(Name.c_str());
    const group* Shared = ::getgrnam(Team.c_str());
    if (!User || !Shared)
        return std::nullopt;
    return TestUser{User->pw_uid, User->pw_gid, {User->pw_gid, Shared->gr_gid}};
}
