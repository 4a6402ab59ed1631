// The file-open dialog on Win32: the shell's common dialog
// (IFileOpenDialog). It opens where the system's dialog remembers this
// program's last folder, and leaves the program's current folder where it
// was. A name that UTF-8 cannot carry is refused.
#include "TOpenDialog.h"

#include "Exceptions.h"
#include "FileTypes.h"
#include "SystemReason.h"
#include "TForm.h"
#include "WideText.h"

#include <windows.h>

#include <shobjidl.h>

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

// A failure of the dialog's COM object, as the error box shows it.
void Check(HRESULT Result) {
    if (SUCCEEDED(Result))
        return;
    throw std::runtime_error("Cannot show the file dialog. " +
                             SystemReason(static_cast<DWORD>(Result)));
}

} // namespace

bool TOpenDialog::Execute() {
    Held<IFileOpenDialog> Dialog;
    Check(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                           reinterpret_cast<void**>(Dialog.Receive())));
    // The types' texts in UTF-16, which the dialog's list of types only points to.
    std::vector<std::wstring> Texts;
    for (const FileType& Type : FileTypes(Filter)) {
        Texts.push_back(Wide(Type.Description));
        Texts.push_back(Wide(Type.Pattern));
    }
    std::vector<COMDLG_FILTERSPEC> Types;
    for (std::size_t I = 0; I < Texts.size(); I += 2)
        Types.push_back({Texts[I].c_str(), Texts[I + 1].c_str()});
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
        throw EFOpenError(Utf8(Name), SystemReason(ERROR_NO_UNICODE_TRANSLATION));
    FileName = Utf8(Name);
    return true;
}
