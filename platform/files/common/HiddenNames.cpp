#include "HiddenNames.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace {

constexpr std::string_view Prefix = ".quellor-unsaved-";
constexpr std::string_view Letters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t RandomLength = 12;
constexpr std::size_t MarkLength = 8;
constexpr std::size_t NameLength = Prefix.size() + RandomLength + 1 + MarkLength;

// The mark of a hidden name: a 32-bit FNV-1a hash of its random letters and
// the user's id, in hexadecimal.
std::string MarkOf(std::string_view Random, std::string_view User) {
    std::uint32_t Hash = 2166136261u;
    const auto Mix = [&Hash](std::string_view Bytes) {
        for (const char Byte : Bytes) {
            Hash ^= static_cast<unsigned char>(Byte);
            Hash *= 16777619u;
        }
    };
    Mix("quellor unsaved drawing:");
    Mix(Random);
    Mix(":");
    Mix(User);
    char Mark[MarkLength + 1];
    std::snprintf(Mark, sizeof Mark, "%08x", static_cast<unsigned>(Hash));
    return Mark;
}

} // namespace

std::string RandomHiddenName(std::string_view User) {
    static std::random_device Device;
    std::string Random;
    for (std::size_t I = 0; I < RandomLength; ++I)
        Random += Letters[Device() % Letters.size()];
    return std::string(Prefix) + Random + "-" + MarkOf(Random, User);
}

bool IsHiddenName(std::string_view Name, std::string_view User) {
    if (Name.size() != NameLength || Name.substr(0, Prefix.size()) != Prefix ||
        Name[Prefix.size() + RandomLength] != '-')
        return false;
    const std::string_view Random = Name.substr(Prefix.size(), RandomLength);
    return Random.find_first_not_of(Letters) == std::string_view::npos &&
           Name.substr(Prefix.size() + RandomLength + 1) == MarkOf(Random, User);
}
