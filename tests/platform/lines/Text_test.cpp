// The text rules of names: characters are counted, not bytes, when the
// drawing's name drops the program's extension.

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
        {"/tmp/x.чпу", "/tmp/x"}, // four letters of two bytes each
        {"/tmp/x€€€€", "/tmp/x"}, // three bytes each
        // One letter of four bytes.
        {"/tmp/x😀.nc", "/tmp/x"},
        {"/tmp/x\xff\xfe.nc", "/tmp/x\xff"}, // bytes that are no UTF-8 count one each
        {"/tmp/\xd0", "/t"},
        // The edges of well-formed UTF-8: U+0800, U+D7FF, U+FFFF, U+10000, U+10FFFF.
        {"/t\xe0\xa0\x80\xed\x9f\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf", "/t"},
        {"/t\xf0\x90\x80\x80\xc2\x80\xdf\xbf\x7f", "/t"},
        // Overlong forms, a surrogate and a code point past U+10FFFF are bytes
        // of their own.
        {"/tmp/x\xe0\x80\x80", "/tmp/"},
        {"/tmp/x\xc0\x80\xc1", "/tmp/"},
        {"/tmp/x\xf0\x80\x80\x80", "/tmp/x"},
        {"/tmp/x\xed\xa0\x80", "/tmp/"},
        {"/tmp/x\xf4\x90\x80\x80", "/tmp/x"},
        {"/tmp/x\xf5\x80\x80\x80", "/tmp/x"},
        {".cnc", ""},
        {"abc", ""},
        {"", ""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(DropLastCharacters(Case.Text, 4), Case.Kept) << Case.Text;
}

} // namespace
