// Converts arbitrary bytes as a G-code program through the window's own run
// (load, Convert_StartClick, save) and checks the DXF file: 26 + 16 x n lines
// for n examined lines from the first coordinate word on, the file's bytes
// split at CR LF give back the DXF buffer, and every coordinate value is
// "0.000" or a piece of one input line.

#include "FuzzFile.h"
#include "LoadModel.h"
#include "ModalBoxes.h"
#include "Run.h"
#include "TApplication.h"
#include "TForm1.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

[[noreturn]] void Fail(const char* What) {
    std::fprintf(stderr, "%s\n", What);
    std::abort();
}

// The number of LINEs: one for each examined line (all but the first) from
// the first that holds an upper-case X, Y or Z on.
std::size_t ExpectedLineEntities(const std::vector<std::string>& Lines) {
    for (std::size_t I = 1; I < Lines.size(); ++I)
        if (Lines[I].substr(0, TStrings::MaxLineRead).find_first_of("XYZ") != std::string::npos)
            return Lines.size() - I;
    return 0;
}

std::vector<std::string> SplitAtCrLf(const std::string& Bytes) {
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    for (std::size_t Break; (Break = Bytes.find("\r\n", Start)) != std::string::npos;
         Start = Break + 2)
        Lines.push_back(Bytes.substr(Start, Break - Start));
    if (Start != Bytes.size())
        Fail("the file does not end in CR LF");
    return Lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static TApplication Quellor(*Argc, *Argv);
    Application->CreateForm(Form1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string Path = WriteInput("input.cnc", Data, Size);
    Run::Coord_Found = 0; // as at start-up
    Run::Dxf_File = ScratchFolder() + "/input+3D.dxf";
    Form1->G_kod->Lines.LoadFromFile(Path);
    {
        ModalBoxDismisser Completion(0);
        Form1->Convert_StartClick(Form1);
    }

    std::ifstream In(Run::Dxf_File, std::ios::binary);
    const std::string Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    const std::vector<std::string> FileLines = SplitAtCrLf(Bytes);
    const TStrings& Buffer = Form1->DXF_3D->Lines;
    if (FileLines.size() != static_cast<std::size_t>(Buffer.Count()))
        Fail("the file and the DXF buffer differ in length");
    for (int I = 0; I < Buffer.Count(); ++I)
        if (FileLines[static_cast<std::size_t>(I)] != Buffer.Strings(I))
            Fail("the file and the DXF buffer differ");

    const auto Input = ModelLines(std::string_view(reinterpret_cast<const char*>(Data), Size));
    const std::size_t Entities = ExpectedLineEntities(Input);
    if (FileLines.size() != 26 + 16 * Entities)
        Fail("the DXF file does not have 26 + 16 x n lines");

    std::string Joined; // the examined input lines, as read, each followed by LF
    for (std::size_t I = 1; I < Input.size(); ++I)
        Joined += Input[I].substr(0, TStrings::MaxLineRead) + "\n";
    for (std::size_t Entity = 0; Entity < Entities; ++Entity)
        for (std::size_t Value = 4; Value <= 14; Value += 2) {
            const std::string& Text = FileLines[23 + 16 * Entity + Value];
            if (Text != "0.000" && Joined.find(Text) == std::string::npos)
                Fail("a coordinate is no piece of an input line");
        }
    return 0;
}
