#include "BudgetFigures.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <windows.h>

#include <psapi.h>

// The memory budget's figures on Windows: GlobalMemoryStatusEx's available
// and total physical memory; and as limits, the commit that the system can
// still back and those of the job object that the process runs in, where one
// sets a memory limit, less the process's commit.
namespace {

using Budget::Unlimited;

std::size_t LessOrNothing(std::uint64_t Limit, std::uint64_t Used) {
    return Limit > Used ? static_cast<std::size_t>(Limit - Used) : 0;
}

// The memory committed by this process, as a job's process limit counts it.
std::uint64_t ProcessCommit() {
    PROCESS_MEMORY_COUNTERS_EX Counters{};
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(),
                                reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&Counters),
                                sizeof Counters))
        return 0;
    return Counters.PrivateUsage;
}

// What the limits of the job that the process runs in still allow: its limit
// for each process, and its limit for all its processes together, of which
// this process's own commit is the part that it can count. Beyond either, the
// system refuses the commit itself, which raises std::bad_alloc likewise.
std::size_t JobAvailable() {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION Limits{};
    if (!::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &Limits,
                                     sizeof Limits, nullptr))
        return Unlimited; // in no job
    const DWORD Flags = Limits.BasicLimitInformation.LimitFlags;
    std::uint64_t Limit = UINT64_MAX;
    if (Flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY)
        Limit = Limits.ProcessMemoryLimit;
    if (Flags & JOB_OBJECT_LIMIT_JOB_MEMORY)
        Limit = std::min<std::uint64_t>(Limit, Limits.JobMemoryLimit);
    return Limit == UINT64_MAX ? Unlimited : LessOrNothing(Limit, ProcessCommit());
}

} // namespace

std::optional<Budget::MachineMemory> Budget::Machine() {
    MEMORYSTATUSEX Status{};
    Status.dwLength = sizeof Status;
    if (!::GlobalMemoryStatusEx(&Status))
        return std::nullopt;
    return MachineMemory{Status.ullAvailPhys, Status.ullTotalPhys};
}

// The job's limits, and the commit that the system can still back.
std::size_t Budget::LimitsLeave() {
    MEMORYSTATUSEX Status{};
    Status.dwLength = sizeof Status;
    const std::size_t Commit =
        ::GlobalMemoryStatusEx(&Status) ? LessOrNothing(Status.ullAvailPageFile, 0) : Unlimited;
    return std::min(Commit, JobAvailable());
}
