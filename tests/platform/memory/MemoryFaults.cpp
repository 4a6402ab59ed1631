/*
 * A shared countdown, set by one function and spent by the other, decides which request throws.
 */
#include "MemoryFaults.h"

#include <new>

namespace {

std::optional<int> RoomRequestsLeft;

} // namespace

void FailRoomRequestsAfter(std::optional<int> Count) {
    RoomRequestsLeft = Count;
}

void RoomRequested() {
    if (!RoomRequestsLeft)
        return;
    // Throwing leaves the zero in place, so later requests fail too.
    if (*RoomRequestsLeft == 0)
        throw std::bad_alloc();
    --*RoomRequestsLeft;
}
