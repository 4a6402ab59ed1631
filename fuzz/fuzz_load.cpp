// Loads arbitrary bytes as a G-code file and checks the lines against a slow
// model of the load rules.

#include "FuzzFile.h"
#include "LoadModel.h"
#include "TStrings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string Path = WriteInput("input.cnc", Data, Size);
    TStrings Lines;
    Lines.Add("left over from before");
    Lines.LoadFromFile(Path);

    const auto Expected = ModelLines(std::string_view(reinterpret_cast<const char*>(Data), Size));
    if (Lines.Count() != static_cast<int>(Expected.size())) {
        std::fprintf(stderr, "%d lines, the model has %zu\n", Lines.Count(), Expected.size());
        std::abort();
    }
    std::uint64_t Saved = 0;
    for (int I = 0; I < Lines.Count(); ++I) {
        const std::string& Line = Expected[static_cast<std::size_t>(I)];
        if (Lines.Strings(I) != Line ||
            Lines.StringsCut(I) != std::string_view(Line).substr(0, TStrings::MaxLineRead)) {
            std::fprintf(stderr, "line %d differs from the model\n", I);
            std::abort();
        }
        Saved += Line.size() + 2;
    }
    if (Lines.SavedSize() != Saved)
        std::abort();
    return 0;
}
