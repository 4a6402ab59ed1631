/*
 * Keeps a list of folder paths with the file identity each had at load, swapped in whole by one
 * function and looked up by exact text by the other, both under one mutex.
 */
#include "ProgramFolders.h"

#include "FileEntry.h"
#include "Handle.h"
#include "OpenExisting.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct KeptFolder {
    std::wstring Text;
    FileIdentity Id;
};

std::mutex Guard;
std::vector<KeptFolder> Kept;

} // namespace

void RememberProgramFolders(const std::wstring& ProgramPath) {
    std::vector<KeptFolder> Folders;
    std::wstring Path = ProgramPath, Folder, Name;
    // Climbs one folder a turn and ends when SplitPath gives no folder or the path itself, which
    // would otherwise repeat for ever.
    for (SplitPath(Path, Folder, Name); !Folder.empty() && Folder != Path;
         Path = Folder, SplitPath(Path, Folder, Name)) {
        // Its identity alone: a handle that asks for none of its data and
        // shares everything keeps nobody from anything.
        const Handle Opened =
            OpenExisting(Folder, FILE_READ_ATTRIBUTES, AnyOpen, FILE_FLAG_BACKUP_SEMANTICS);
        KeptFolder Each{Folder, {}};
        if (Opened && IdentityOf(Opened.get(), Each.Id))
            Folders.push_back(std::move(Each));
    }
    // Locked only now, so that slow opens above hold up no lookup.
    const std::lock_guard<std::mutex> Lock(Guard);
    Kept = std::move(Folders);
}

bool SameFolderAsProgram(const std::wstring& Folder) {
    const std::lock_guard<std::mutex> Lock(Guard);
    const auto Found = std::find_if(Kept.begin(), Kept.end(),
                                    [&](const KeptFolder& Each) { return Each.Text == Folder; });
    if (Found == Kept.end())
        return true;
    // Found points into Kept, so the lock stays held during this open.
    const Handle Now =
        OpenExisting(Folder, FILE_READ_ATTRIBUTES, AnyOpen, FILE_FLAG_BACKUP_SEMANTICS);
    FileIdentity Id;
    // A folder that opens but whose identity cannot be read counts as another one.
    return !Now || (IdentityOf(Now.get(), Id) && Id == Found->Id);
}
