/*
 * Runs a test's work in a forked child and carries its text back over a pipe, so that what the
 * child gives up never touches the parent. Work there can take ids found by UnusedIds and turn
 * into that user with BecomeUser.
 */
#include "Child.h"

#include <grp.h>
#include <pwd.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

std::string InChild(const std::function<std::string()>& Work) {
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return "no pipe";
    const pid_t Child = ::fork();
    if (Child < 0) {
        ::close(Pipe[0]);
        ::close(Pipe[1]);
        return "no child";
    }
    if (Child == 0) {
        ::close(Pipe[0]);
        const std::string Message = Work();
        // writev, not write: a test may make write() fail in the child.
        iovec Text{const_cast<char*>(Message.data()), Message.size()};
        (void)!::writev(Pipe[1], &Text, 1);
        ::_exit(0);
    }
    ::close(Pipe[1]);
    // Reading comes before waitpid: a child whose text is larger than the pipe holds could not end
    // until someone reads.
    std::string Message;
    char Buffer[256];
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Message.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return WIFEXITED(Status) ? Message : "killed";
}

// The user id goes last, since without root's rights the process could no longer set its groups.
bool BecomeUser(const TestUser& User) {
    return ::setgroups(User.Groups.size(), User.Groups.data()) == 0 &&
           ::setresgid(User.Gid, User.Gid, User.Gid) == 0 &&
           ::setresuid(User.Uid, User.Uid, User.Uid) == 0;
}

std::optional<std::vector<id_t>> UnusedIds(std::size_t Count) {
    if (::geteuid() != 0)
        return std::nullopt;
    std::vector<id_t> Ids;
    for (id_t Id = 65000; Id <= 65533 && Ids.size() < Count; ++Id)
        if (!::getpwuid(Id) && !::getgrgid(Id))
            Ids.push_back(Id);
    if (Ids.size() < Count)
        return std::nullopt;
    return Ids;
}
