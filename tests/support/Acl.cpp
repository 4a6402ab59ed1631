/*
 * Builds the byte value of an access ACL from its entries and reads a file's stored one back, so
 * that the two can be compared as strings.
 */
#include "Acl.h"

#include <sys/xattr.h>

std::string AclBytes(std::initializer_list<AclEntry> Entries) {
    std::string Value;
    const auto Put = [&](std::uint32_t Number, int Bytes) {
        // Lowest byte first, whatever the machine's own order: Put(0x10, 2) appends 10 00.
        for (int I = 0; I < Bytes; ++I)
            Value += static_cast<char>((Number >> (8 * I)) & 0xff);
    };
    Put(2, 4); // the format's version
    for (const AclEntry& Entry : Entries) {
        Put(Entry.Tag, 2);
        Put(Entry.Rights, 2);
        Put(Entry.Id, 4);
    }
    return Value;
}

std::string AclOf(const std::string& FileName) {
    char Value[1024];
    const ssize_t Size =
        ::lgetxattr(FileName.c_str(), "system.posix_acl_access", Value, sizeof Value);
    return Size < 0 ? "none" : std::string(Value, static_cast<std::size_t>(Size));
}
