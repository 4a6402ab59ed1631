// The memory budget on Windows under a job object's limit: a store that
// would grow past what the job lets the process commit is refused with
// std::bad_alloc ("Out of memory" in the window), before the system would
// refuse the commit, and keeps what it holds. The process is put in a job of
// its own, for good: this test program holds no other test.

#include "GrowableArray.h"

#include <gtest/gtest.h>

#include <new>

#include <windows.h>

#include <psapi.h>

namespace {

constexpr std::size_t MiB = 1024 * 1024;

SIZE_T Committed() {
    PROCESS_MEMORY_COUNTERS_EX Counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(),
                           reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&Counters), sizeof Counters);
    return Counters.PrivateUsage;
}

TEST(JobMemoryLimit, AStoreThatWouldPassTheJobsLimitIsRefusedAndKept) {
    GrowableArray<char> Store;
    Store.resize_uninitialized(8 * MiB);
    Store[8 * MiB - 1] = 'x';

    HANDLE Job = ::CreateJobObjectW(nullptr, nullptr);
    ASSERT_NE(Job, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION Limits{};
    Limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    Limits.ProcessMemoryLimit = Committed() + 64 * MiB;
    ASSERT_TRUE(
        ::SetInformationJobObject(Job, JobObjectExtendedLimitInformation, &Limits, sizeof Limits));
    ASSERT_TRUE(::AssignProcessToJobObject(Job, ::GetCurrentProcess()));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION Kept{};
    ASSERT_TRUE(::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &Kept,
                                            sizeof Kept, nullptr));
    if (!(Kept.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_PROCESS_MEMORY))
        GTEST_SKIP() << "this system keeps no memory limit of a job (Wine takes it and drops it)";

    // Within the limit the store grows; past it, it is refused and kept.
    ASSERT_NO_THROW(Store.reserve(32 * MiB));
    EXPECT_THROW(Store.reserve(128 * MiB), std::bad_alloc);
    EXPECT_GE(Store.capacity(), 32 * MiB);
    EXPECT_LT(Store.capacity(), 128 * MiB);
    EXPECT_EQ(Store.size(), 8 * MiB);
    EXPECT_EQ(Store[8 * MiB - 1], 'x');
}

} // namespace
