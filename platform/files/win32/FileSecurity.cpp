#include "FileSecurity.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <aclapi.h>
#include <sddl.h>

namespace {

struct LocalFreer {
    void operator()(void* Memory) const { ::LocalFree(Memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

// The SID of the user that the program runs as, in the bytes that hold it.
const std::vector<unsigned char>& UserSid() {
    static const std::vector<unsigned char> Sid = [] {
        std::vector<unsigned char> Bytes;
        HANDLE Token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &Token))
            return Bytes;
        DWORD Size = 0;
        ::GetTokenInformation(Token, TokenUser, nullptr, 0, &Size);
        std::vector<unsigned char> Info(Size);
        if (Size != 0 && ::GetTokenInformation(Token, TokenUser, Info.data(), Size, &Size)) {
            const PSID User = reinterpret_cast<TOKEN_USER*>(Info.data())->User.Sid;
            const auto* Start = static_cast<const unsigned char*>(User);
            Bytes.assign(Start, Start + ::GetLengthSid(User));
        }
        ::CloseHandle(Token);
        return Bytes;
    }();
    return Sid;
}

bool IsWellKnown(PSID Sid, WELL_KNOWN_SID_TYPE Type) {
    return ::IsWellKnownSid(Sid, Type);
}

// The user, the system, the administrators, the placeholder of a folder's
// entries for whoever creates an entry (it gives that creator rights on its
// own entry, not on the folder), and the one for the owner of the file or
// folder itself (judged where the owner is: it must be one of the others).
bool IsTrusted(PSID Sid) {
    const auto& User = UserSid();
    return (!User.empty() && ::EqualSid(Sid, const_cast<unsigned char*>(User.data()))) ||
           IsWellKnown(Sid, WinLocalSystemSid) || IsWellKnown(Sid, WinBuiltinAdministratorsSid) ||
           IsWellKnown(Sid, WinCreatorOwnerSid) || IsWellKnown(Sid, WinCreatorOwnerRightsSid);
}

// Whether Owner may be a file's or folder's owner that the user trusts: one
// of the trusted, but not a placeholder, which names no owner of its own.
bool IsTrustedOwner(PSID Owner) {
    return IsTrusted(Owner) && !IsWellKnown(Owner, WinCreatorOwnerSid) &&
           !IsWellKnown(Owner, WinCreatorOwnerRightsSid);
}

} // namespace

DWORD ReadSecurity(HANDLE File, std::string& Security) {
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    const DWORD Error = ::GetSecurityInfo(File, SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                          nullptr, nullptr, nullptr, nullptr, &Descriptor);
    if (Error != ERROR_SUCCESS)
        return Error;
    const LocalMemory Held(Descriptor);
    // GetSecurityInfo gives a self-relative descriptor, whose bytes hold it all.
    const auto* Start = static_cast<const char*>(Descriptor);
    Security.assign(Start, Start + ::GetSecurityDescriptorLength(Descriptor));
    return ERROR_SUCCESS;
}

bool DaclProtected(const std::string& Security) {
    if (Security.empty())
        return false;
    SECURITY_DESCRIPTOR_CONTROL Control = 0;
    DWORD Revision = 0;
    auto* Descriptor = const_cast<char*>(Security.data());
    return ::GetSecurityDescriptorControl(Descriptor, &Control, &Revision) &&
           (Control & SE_DACL_PROTECTED);
}

DWORD GiveSecurity(HANDLE New, const std::string& Security, bool WithOwner) {
    auto* Descriptor = const_cast<char*>(Security.data());
    BOOL Present = FALSE;
    BOOL Defaulted = FALSE;
    PACL Dacl = nullptr;
    PSID Owner = nullptr;
    if (!::GetSecurityDescriptorDacl(Descriptor, &Present, &Dacl, &Defaulted) ||
        !::GetSecurityDescriptorOwner(Descriptor, &Owner, &Defaulted))
        return ::GetLastError();

    // The owner first: a new file is its creator's, and giving it another's
    // takes a privilege that a user seldom holds.
    PSID NewOwner = nullptr;
    PSECURITY_DESCRIPTOR NewDescriptor = nullptr;
    if (const DWORD Error = ::GetSecurityInfo(New, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                              &NewOwner, nullptr, nullptr, nullptr, &NewDescriptor))
        return Error;
    const LocalMemory Held(NewDescriptor);
    if (WithOwner && Owner && !::EqualSid(Owner, NewOwner))
        if (const DWORD Error = ::SetSecurityInfo(New, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                                  Owner, nullptr, nullptr, nullptr))
            return Error;
    if (!Present)
        return ERROR_SUCCESS;
    const SECURITY_INFORMATION Inheritance = DaclProtected(Security)
                                                 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                 : UNPROTECTED_DACL_SECURITY_INFORMATION;
    return ::SetSecurityInfo(New, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | Inheritance, nullptr,
                             nullptr, Dacl, nullptr);
}

DWORD ReadableByOthersAlone(const std::string& Security, std::string& Narrowed) {
    auto* Descriptor = const_cast<char*>(Security.data());
    BOOL Present = FALSE;
    BOOL Defaulted = FALSE;
    PACL Dacl = nullptr;
    if (!::GetSecurityDescriptorDacl(Descriptor, &Present, &Dacl, &Defaulted))
        return ::GetLastError();
    if (!Present || !Dacl) { // open to everyone: the folder's rights are no more
        Narrowed.clear();
        return ERROR_SUCCESS;
    }

    // A copy of the DACL whose grants to others are cut to reading; a grant
    // left with nothing goes, as does any entry of a kind not known here.
    // Denials stay as they are. Room is left for the user's own grant.
    const auto& User = UserSid();
    auto* UserSidBytes = const_cast<unsigned char*>(User.data());
    const std::size_t UserGrant = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + User.size();
    std::vector<unsigned char> Acl(Dacl->AclSize + UserGrant);
    std::memcpy(Acl.data(), Dacl, Dacl->AclSize);
    auto* Narrow = reinterpret_cast<PACL>(Acl.data());
    Narrow->AclSize = static_cast<WORD>(std::min<std::size_t>(Acl.size(), 0xFFFC));
    GENERIC_MAPPING FileRights{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    bool UserGranted = false;
    for (DWORD Index = Narrow->AceCount; Index-- > 0;) {
        void* Entry = nullptr;
        if (!::GetAce(Narrow, Index, &Entry))
            return ::GetLastError();
        // The mask follows the header in every kind of entry; the SID, in
        // the plain kinds, follows the mask.
        auto* Allowed = static_cast<ACCESS_ALLOWED_ACE*>(Entry);
        auto* Sid = reinterpret_cast<PSID>(&Allowed->SidStart);
        switch (Allowed->Header.AceType) {
        case ACCESS_DENIED_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_ACE_TYPE:
        case ACCESS_DENIED_OBJECT_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
            continue;
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
            if (IsTrusted(Sid)) {
                if ((!User.empty() && ::EqualSid(Sid, UserSidBytes)) ||
                    IsWellKnown(Sid, WinCreatorOwnerRightsSid))
                    UserGranted = true;
                continue;
            }
            [[fallthrough]];
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
            ::MapGenericMask(&Allowed->Mask, &FileRights);
            Allowed->Mask =
                (Allowed->Mask & FILE_READ_DATA) ? Allowed->Mask & FILE_GENERIC_READ : 0;
            if (Allowed->Mask != 0)
                continue;
            break;
        default:
            break;
        }
        if (!::DeleteAce(Narrow, Index))
            return ::GetLastError();
    }
    // The user owns the new drawing and keeps the use of it: a program whose
    // rights reach the user only through a group (everyone, the users) does
    // not make a drawing that its owner may only read.
    if (!UserGranted && !User.empty() &&
        !::AddAccessAllowedAce(Narrow, Narrow->AclRevision, FILE_ALL_ACCESS, UserSidBytes))
        return ::GetLastError();

    SECURITY_DESCRIPTOR Absolute;
    if (!::InitializeSecurityDescriptor(&Absolute, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&Absolute, TRUE, Narrow, FALSE) ||
        !::SetSecurityDescriptorControl(&Absolute, SE_DACL_PROTECTED,
                                        DaclProtected(Security) ? SE_DACL_PROTECTED : 0))
        return ::GetLastError();
    DWORD Size = 0;
    ::MakeSelfRelativeSD(&Absolute, nullptr, &Size);
    std::string Bytes(Size, '\0');
    if (Size == 0 || !::MakeSelfRelativeSD(&Absolute, Bytes.data(), &Size))
        return ::GetLastError();
    Narrowed = std::move(Bytes);
    return ERROR_SUCCESS;
}

namespace {

// Whether Dacl lets anyone but the user, the system and the administrators do
// any of Mask. No DACL lets everyone do everything.
bool GrantsOthers(const ACL* Dacl, ACCESS_MASK Mask) {
    if (!Dacl)
        return true;
    Mask |= GENERIC_ALL | MAXIMUM_ALLOWED;
    for (DWORD Index = 0; Index < Dacl->AceCount; ++Index) {
        void* Entry = nullptr;
        if (!::GetAce(const_cast<ACL*>(Dacl), Index, &Entry))
            return true;
        const auto* Header = static_cast<const ACE_HEADER*>(Entry);
        if (Header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        // The mask follows the header in every kind of entry; the SID, in
        // the plain kinds, follows the mask.
        const auto* Allowed = static_cast<const ACCESS_ALLOWED_ACE*>(Entry);
        switch (Header->AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
            if ((Allowed->Mask & Mask) &&
                !IsTrusted(reinterpret_cast<PSID>(const_cast<DWORD*>(&Allowed->SidStart))))
                return true;
            break;
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_COMPOUND_ACE_TYPE:
            // Rare on files; whoever they name, they are taken as granting.
            if (Allowed->Mask & Mask)
                return true;
            break;
        default: // denials, audits and labels grant nothing
            break;
        }
    }
    return false;
}

} // namespace

bool OthersMayWrite(HANDLE Folder) {
    PSID Owner = nullptr;
    PACL Dacl = nullptr;
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    if (::GetSecurityInfo(Folder, SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &Owner, nullptr,
                          &Dacl, nullptr, &Descriptor) != ERROR_SUCCESS)
        return true;
    const LocalMemory Held(Descriptor);
    // The owner may always change the DACL: a colleague's folder is shared
    // whatever it grants today.
    if (!Owner || !IsTrustedOwner(Owner))
        return true;
    return GrantsOthers(Dacl, FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                  WRITE_DAC | WRITE_OWNER | GENERIC_WRITE);
}

bool OthersMayChange(HANDLE Entry) {
    PACL Dacl = nullptr;
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    if (::GetSecurityInfo(Entry, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &Dacl,
                          nullptr, &Descriptor) != ERROR_SUCCESS)
        return true;
    const LocalMemory Held(Descriptor);
    return GrantsOthers(Dacl, FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES |
                                  FILE_WRITE_EA | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE);
}

namespace {

// The owner of the file behind Entry, judged by Judge; false when unreadable.
template <class Judgement> bool OwnerIs(HANDLE Entry, Judgement Judge) {
    PSID Owner = nullptr;
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    if (::GetSecurityInfo(Entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &Owner, nullptr,
                          nullptr, nullptr, &Descriptor) != ERROR_SUCCESS)
        return false;
    const LocalMemory Held(Descriptor);
    return Owner && Judge(Owner);
}

} // namespace

bool OwnedByUser(HANDLE Entry) {
    return OwnerIs(Entry, [](PSID Owner) {
        const auto& User = UserSid();
        return !User.empty() && ::EqualSid(Owner, const_cast<unsigned char*>(User.data()));
    });
}

bool OwnedBySystem(HANDLE Entry) {
    return OwnerIs(Entry, [](PSID Owner) {
        return IsWellKnown(Owner, WinLocalSystemSid) ||
               IsWellKnown(Owner, WinBuiltinAdministratorsSid);
    });
}

bool OwnedByUserOrSystem(HANDLE Entry) {
    return OwnerIs(Entry, IsTrustedOwner);
}

std::string UserSidText() {
    const auto& User = UserSid();
    char* Text = nullptr;
    if (User.empty() || !::ConvertSidToStringSidA(const_cast<unsigned char*>(User.data()), &Text))
        return {};
    const LocalMemory Held(Text);
    return Text;
}
