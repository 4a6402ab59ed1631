#include "MemoryBudget.h"

#include "BudgetFigures.h"

#include <algorithm>
#include <new>

namespace {

constexpr std::size_t MiB = 1024 * 1024;

std::size_t LessOrNothing(std::uint64_t Limit, std::uint64_t Used) {
    return Limit > Used ? static_cast<std::size_t>(Limit - Used) : 0;
}

// The machine's available memory, less a sixteenth of all its memory, at
// least 256 MiB, for the desktop and the programs that the user works in.
std::size_t MachineLeaves() {
    const std::optional<Budget::MachineMemory> Memory = Budget::Machine();
    if (!Memory)
        return Budget::Unlimited;
    return LessOrNothing(Memory->Available, std::max<std::uint64_t>(Memory->Total / 16, 256 * MiB));
}

} // namespace

void CheckMemoryFor(std::size_t Bytes) {
    if (Bytes >= MiB && Bytes > std::min(MachineLeaves(), Budget::LimitsLeave()))
        throw std::bad_alloc();
}
