#include "TOpenDialog.h"

#include "TForm.h"
#include "WideText.h"

#include <windows.h>

#include <shobjidl.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A COM interface, released at the end of its scope.
template <class Interface> class Held {
public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (pointer_)
            pointer_->Release();
    }
    Interface* operator->() const { return pointer_; }
    Interface** Receive() { return &pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    Interface* pointer_ = nullptr;
};

// "Cnc_Mill|*.cnc|All|*" as its pairs of description and pattern.
std::vector<std::wstring> FilterParts(const std::string& Filter) {
    std::vector<std::wstring> Parts;
    const std::wstring Text = Wide(Filter);
    std::size_t Start = 0;
    for (;;) {
        const std::size_t Bar = Text.find(L'|', Start);
        Parts.push_back(Text.substr(Start, Bar - Start));
        if (Bar == std::wstring::npos)
            break;
        Start = Bar + 1;
    }
    if (Parts.size() % 2)
        Parts.pop_back();
    return Parts;
}

// The system's words for an error code, without their full stop, which the
// error box adds; its number where the system has no words for it.
std::string SystemWords(DWORD Code) {
    wchar_t* Words = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Words), 0, nullptr);
    std::wstring Reason = Words ? Words : L"";
    LocalFree(Words);
    while (!Reason.empty() && (Reason.back() == L'\n' || Reason.back() == L'\r' ||
                               Reason.back() == L' ' || Reason.back() == L'.'))
        Reason.pop_back();
    if (Reason.empty()) {
        char Number[16];
        std::snprintf(Number, sizeof Number, "0x%08lX", static_cast<unsigned long>(Code));
        return std::string("Error ") + Number;
    }
    return Utf8(Reason);
}

// A failure of the dialog's COM object, as the error box shows it.
void Check(HRESULT Result) {
    if (SUCCEEDED(Result))
        return;
    throw std::runtime_error("Cannot show the file dialog. " +
                             SystemWords(static_cast<DWORD>(Result)));
}

} // namespace

bool TOpenDialog::Execute() {
    Held<IFileOpenDialog> Dialog;
    Check(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                           reinterpret_cast<void**>(Dialog.Receive())));
    const std::vector<std::wstring> Parts = FilterParts(Filter);
    std::vector<COMDLG_FILTERSPEC> Types;
    for (std::size_t I = 0; I < Parts.size(); I += 2)
        Types.push_back({Parts[I].c_str(), Parts[I + 1].c_str()});
    if (!Types.empty())
        Check(Dialog->SetFileTypes(static_cast<UINT>(Types.size()), Types.data()));
    FILEOPENDIALOGOPTIONS Options = 0;
    Check(Dialog->GetOptions(&Options));
    Options &= ~(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);
    Options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    Check(Dialog->SetOptions(Options));

    const HRESULT Shown = Dialog->Show(owner_ ? owner_->Handle() : nullptr);
    if (Shown == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return false;
    Check(Shown);
    Held<IShellItem> Chosen;
    Check(Dialog->GetResult(Chosen.Receive()));
    wchar_t* Path = nullptr;
    Check(Chosen->GetDisplayName(SIGDN_FILESYSPATH, &Path));
    const std::wstring Name(Path);
    CoTaskMemFree(Path);
    // A name with half of a surrogate pair, which NTFS allows, has no UTF-8
    // text: its UTF-8 would name another file, which a neighbour may have
    // made. It is refused, and nothing of the window changes.
    if (!IsWholeUnicode(Name))
        throw std::runtime_error("Cannot open file \"" + Utf8(Name) + "\". " +
                                 SystemWords(ERROR_NO_UNICODE_TRANSLATION));
    FileName = Utf8(Name);
    return true;
}
