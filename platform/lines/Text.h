#pragma once

#include <string>
#include <string_view>

// Text with the characters of the system's encoding, UTF-8: a character is a
// well-formed UTF-8 sequence, and any other byte is a character of its own.

// Text without its last Count characters; empty when it has no more than Count.
std::string DropLastCharacters(std::string_view Text, int Count);
