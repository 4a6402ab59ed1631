#include "WindowsErrors.h"

#include "SystemWords.h"

std::string WindowsErrorText(unsigned long Error) {
    const std::string Words = SystemWords(Error);
    if (Words.empty())
        return "Error " + std::to_string(Error) + ".";
    return Words;
}
