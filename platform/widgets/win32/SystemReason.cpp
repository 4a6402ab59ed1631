/*
 * Turns a system error code into a phrase for a message, or into its number when no words remain.
 */
#include "SystemReason.h"

#include "SystemWords.h"

#include <cstdio>

std::string SystemReason(unsigned long Code) {
    std::string Reason = SystemWords(Code);
    while (!Reason.empty() && (Reason.back() == '.' || Reason.back() == ' '))
        Reason.pop_back();
    if (Reason.empty()) {
        char Number[16];
        // Code 5 gives "0x00000005".
        std::snprintf(Number, sizeof Number, "0x%08lX", Code);
        return std::string("Error ") + Number;
    }
    return Reason;
}
