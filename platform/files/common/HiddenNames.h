#pragma once

#include <string>
#include <string_view>

// The names that a save gives its new file while it has a name of its own in
// the drawing's folder, such as ".quellor-unsaved-x7Q2pdK0aZ3m-5c1e09b2", on
// every system. A save killed at the wrong moment leaves such a file behind,
// and a later save in the folder removes it once it is stale.
//
// Such a name is one that no user would choose, and it carries its mark of
// origin: after twelve random letters or digits come eight hexadecimal digits
// that a hash of those letters and of the saving user's id gives. A file that
// merely starts the same way (".quellor-config"), or that another user's save
// left, lacks it. The user's id is the system's text for the user: the user
// id number on Linux ("1000"), the SID on Windows ("S-1-5-21-…").

// A new random hidden name for a file of User's: never built from the
// drawing's name, whose length may leave no room for more.
std::string RandomHiddenName(std::string_view User);

// Whether Name is a hidden name that a save of User's made.
bool IsHiddenName(std::string_view Name, std::string_view User);

// How old a hidden file must be before a save removes it: a younger one may
// be another save's work in progress.
constexpr int StaleMinutes = 5;
