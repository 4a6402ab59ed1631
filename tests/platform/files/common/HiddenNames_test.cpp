// The hidden names of unsaved drawings, alike on every system: a save's
// sweep removes a file only for the mark of its user's save in its name.

#include "HiddenNames.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

const std::string Linux = "1000";
const std::string Windows = "S-1-5-21-1004336348-1177238915-682003330-1001";

TEST(HiddenNames, ANewNameCarriesItsUsersMarkAndNoOtherUsers) {
    for (const std::string& User : {Linux, Windows}) {
        const std::string Name = RandomHiddenName(User);
        EXPECT_TRUE(
            std::regex_match(Name, std::regex(R"(\.quellor-unsaved-[A-Za-z0-9]{12}-[0-9a-f]{8})")))
            << Name;
        EXPECT_TRUE(IsHiddenName(Name, User)) << Name;
        EXPECT_FALSE(IsHiddenName(Name, User == Linux ? Windows : Linux)) << Name;
        EXPECT_FALSE(IsHiddenName(Name, User + "0")) << Name;
        EXPECT_NE(RandomHiddenName(User), Name);
    }
}

// The mark is a hash of the random letters and the user's id, which the
// files that earlier versions left behind carry too.
TEST(HiddenNames, TheMarkIsTheOneThatEarlierSavesWrote) {
    EXPECT_TRUE(IsHiddenName(".quellor-unsaved-abcdefGHIJ12-7e164caa", Linux));
    EXPECT_TRUE(IsHiddenName(".quellor-unsaved-abcdefGHIJ12-fc6d67b7", Windows));
}

TEST(HiddenNames, NamesWithoutTheMarkAreNoHiddenNames) {
    for (const char* Name : {
             ".quellor-unsaved-abcdefGHIJ12-7e164cab", // another mark
             ".quellor-unsaved-abcdefGHIJ12-7E164CAA", // the mark in capitals
             ".quellor-unsaved-abcdefGHIJ12",          // the shape without a mark
             ".quellor-unsaved-abcdefGHIJ1-7e164caa",  // a letter short
             ".quellor-unsaved-abcdefGHIJ12_7e164caa", // another separator
             ".quellor-unsaved-abcdef-HIJ12-7e164caa", // a separator among the letters
             ".quellor-unsaved-abcdefGHIJ12-7e164caa ",
             "quellor-unsaved-abcdefGHIJ12-7e164caa.",
             ".quellor-config",
             "",
         })
        EXPECT_FALSE(IsHiddenName(Name, Linux)) << Name;
}

} // namespace
