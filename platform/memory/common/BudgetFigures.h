#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The figures of the memory budget (MemoryBudget.h) as each system reads
// them: its primitives. MemoryBudget.cpp weighs them, once for both systems.
namespace Budget {

inline constexpr std::size_t Unlimited = SIZE_MAX;

struct MachineMemory {
    std::uint64_t Available = 0; // bytes that programs may still take
    std::uint64_t Total = 0;     // bytes that the machine has
};

// The machine's memory, or nothing where the system does not say.
std::optional<MachineMemory> Machine();

// What the limits that the process runs under still leave it, in bytes;
// Unlimited for none.
std::size_t LimitsLeave();

} // namespace Budget
