#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// Runs Work in a child process, so that it may give up rights or limits for
// good, and returns the text that it returned there ("killed" when the child
// did not end normally).
std::string InChild(const std::function<std::string()>& Work);

// A user of the machine other than root, made up for a test: no entry in
// /etc/passwd is needed to be one.
struct TestUser {
    uid_t Uid;
    gid_t Gid;
    std::vector<gid_t> Groups;
};

// A real account of the machine, with its own group and a member of the
// group Team: made with useradd (and Team with groupadd) when it is missing,
// and removed again when the test program ends. Only root can make one:
// nullopt otherwise.
std::optional<TestUser> MachineUser(const std::string& Name, const std::string& Team);

// Turns the calling process into User for good (in a child of InChild);
// false when it cannot, as when the tests do not run as root.
bool BecomeUser(const TestUser& User);
