#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// Runs Work in a child process, so that it may give up rights or limits for
// good, and returns the text that it returned there ("killed" when the child
// did not end normally, "no child" when none could be made). The text comes
// back through writev, so that Work may make write() fail.
std::string InChild(const std::function<std::string()>& Work);

// A user of the machine other than root, made up for a test: no entry in
// /etc/passwd is needed to be one.
struct TestUser {
    uid_t Uid;
    gid_t Gid;
    std::vector<gid_t> Groups;
};

// Count ids, each one that no user and no group of the machine has (no
// getpwuid or getgrgid entry), from the ids that Debian reserves and never
// gives an account (65000 to 65533): a test makes up its users and groups
// with them and leaves no account behind, however it ends. Only root can
// become another user or give files away: nullopt otherwise, or when the
// range has too few free ids.
std::optional<std::vector<id_t>> UnusedIds(std::size_t Count);

// Turns the calling process into User for good (in a child of InChild);
// false when it cannot, as when the tests do not run as root.
bool BecomeUser(const TestUser& User);
