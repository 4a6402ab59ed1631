#include "Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, DropLastCharactersCountsCharactersNotBytes) {
    struct {
        std::string Text, Kept;
    } const Cases[] = {
        {"/work/part7.cnc", "/work/part7"},
        {"/jobs/ab.nc", "/jobs/a"},
        {"prog.CNC", "prog"},
        {"/tmp/деталь.cnc", "/tmp/деталь"},
        {"/tmp/x.чпу", "/tmp/x"},            // four letters of two bytes each
        {"/tmp/x€€€€", "/tmp/x"},            // three bytes each
        {"/tmp/x😀.nc", "/tmp/x"},            // one letter of four bytes
        {"/tmp/x\xff\xfe.nc", "/tmp/x\xff"}, // bytes that are no UTF-8 count one each
        {"/tmp/\xd0", "/t"},
        {".cnc", ""},
        {"abc", ""},
        {"", ""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(DropLastCharacters(Case.Text, 4), Case.Kept) << Case.Text;
}

} // namespace
