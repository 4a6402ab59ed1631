#pragma once

#include <optional>

// Failed allocations on demand, for the tests of what a failure leaves
// behind. Only the tests' build of memory (quellor_memory_testing
// in tests/CMakeLists.txt) has them: there GrowableArray reports each request
// for room, whether or not it must grow for it, so that a test can fail any
// of the requests that one operation makes. The program never links it.

// The next Count requests for room succeed and every one after fails with
// std::bad_alloc, until std::nullopt lifts it.
void FailRoomRequestsAfter(std::optional<int> Count);

// A request for room: raises std::bad_alloc where a test has said so.
void RoomRequested();
