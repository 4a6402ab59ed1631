#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// An access ACL as the kernel stores it in system.posix_acl_access: the
// version, then for each entry its tag, its rights and the id it names,
// sorted by tag and, within a tag, by id (as getfacl lists them).
struct AclEntry {
    enum Tag : std::uint16_t {
        Owner = 0x01,       // user::
        User = 0x02,        // user:<id>:
        OwningGroup = 0x04, // group::
        Group = 0x08,       // group:<id>:
        Mask = 0x10,        // mask::
        Others = 0x20,      // other::
    };
    std::uint16_t Tag;
    std::uint16_t Rights; // 4 read, 2 write, 1 execute
    std::uint32_t Id = Anyone;

    static constexpr std::uint32_t Anyone = 0xffffffff; // the id of an entry that names none
};

std::string AclBytes(std::initializer_list<AclEntry> Entries);

// The ACL of a file, or "none".
std::string AclOf(const std::string& FileName);
