// Converts arbitrary bytes as a G-code program through the window's own run
// (load, Convert_StartClick, save) and checks the DXF file: the file's bytes
// split at CR LF give back the DXF buffer, which holds 26 + 16 x n lines for
// the n LINEs that the slow model of the conversion makes, each with the
// model's coordinate texts, every one of them a finite number.

#include "ConversionModel.h"
#include "ConversionState.h"
#include "FuzzFile.h"
#include "LoadModel.h"
#include "ModalBoxes.h"
#include "Run.h"
#include "TApplication.h"
#include "TForm1.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

[[noreturn]] void Fail(const char* What) {
    std::fprintf(stderr, "%s\n", What);
    std::abort();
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

// Whether a DXF reader takes the text whole as a finite floating-point value.
bool IsFiniteNumber(const std::string& Text) {
    static const locale_t C = ::newlocale(LC_ALL_MASK, "C", nullptr);
    char* End = nullptr;
    const double Value = ::strtod_l(Text.c_str(), &End, C);
    return !Text.empty() && End == Text.c_str() + Text.size() && std::isfinite(Value);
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
    ResetConversionState();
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
    const std::vector<LineCoordinates> Entities = ModelConversion(Input);
    if (FileLines.size() != 26 + 16 * Entities.size())
        Fail("the DXF file does not have 26 + 16 x n lines");
    for (std::size_t Entity = 0; Entity < Entities.size(); ++Entity)
        for (std::size_t Value = 0; Value < 6; ++Value) {
            const std::string& Coordinate = FileLines[23 + 16 * Entity + 4 + 2 * Value];
            if (Coordinate != Entities[Entity][Value])
                Fail("a coordinate differs from the model's");
            if (!IsFiniteNumber(Coordinate))
                Fail("a coordinate is not a finite number");
        }
    return 0;
}
