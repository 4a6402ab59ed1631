#include "ProgramFolders.h"

#include "FileEntry.h"
#include "Handle.h"
#include "OpenExisting.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// What tells a folder apart from another that takes its name: the volume's
// serial number and the folder's identifier on it (FileIdInfo, which ReFS
// needs whole), or where the system lacks that, the 64-bit file index.
struct FolderId {
    std::uint64_t Volume = 0;
    unsigned char Id[16] = {};

    bool operator==(const FolderId& Other) const {
        return Volume == Other.Volume && std::memcmp(Id, Other.Id, sizeof Id) == 0;
    }
};

bool IdOf(HANDLE Folder, FolderId& Id) {
    FILE_ID_INFO Info{};
    if (::GetFileInformationByHandleEx(Folder, FileIdInfo, &Info, sizeof Info)) {
        Id.Volume = Info.VolumeSerialNumber;
        std::memcpy(Id.Id, &Info.FileId, sizeof Id.Id);
        return true;
    }
    BY_HANDLE_FILE_INFORMATION Classic{};
    if (!::GetFileInformationByHandle(Folder, &Classic))
        return false;
    Id.Volume = Classic.dwVolumeSerialNumber;
    const std::uint64_t Index =
        (std::uint64_t{Classic.nFileIndexHigh} << 32) | Classic.nFileIndexLow;
    std::memcpy(Id.Id, &Index, sizeof Index);
    return true;
}

struct KeptFolder {
    std::wstring Text;
    FolderId Id;
};

std::mutex Guard;
std::vector<KeptFolder> Kept;

} // namespace

void RememberProgramFolders(const std::wstring& ProgramPath) {
    std::vector<KeptFolder> Folders;
    std::wstring Path = ProgramPath, Folder, Name;
    for (SplitPath(Path, Folder, Name); !Folder.empty() && Folder != Path;
         Path = Folder, SplitPath(Path, Folder, Name)) {
        // Its identity alone: a handle that asks for none of its data and
        // shares everything keeps nobody from anything.
        const Handle Opened = OpenExisting(Folder, FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           FILE_FLAG_BACKUP_SEMANTICS);
        KeptFolder Each{Folder, {}};
        if (Opened && IdOf(Opened.get(), Each.Id))
            Folders.push_back(std::move(Each));
    }
    const std::lock_guard<std::mutex> Lock(Guard);
    Kept = std::move(Folders);
}

bool SameFolderAsProgram(const std::wstring& Folder) {
    const std::lock_guard<std::mutex> Lock(Guard);
    const auto Found = std::find_if(Kept.begin(), Kept.end(),
                                    [&](const KeptFolder& Each) { return Each.Text == Folder; });
    if (Found == Kept.end())
        return true;
    const Handle Now = OpenExisting(Folder, FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    FILE_FLAG_BACKUP_SEMANTICS);
    FolderId Id;
    return !Now || (IdOf(Now.get(), Id) && Id == Found->Id);
}
