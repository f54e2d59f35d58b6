#pragma once
// Keeps command calls in the order the page sent them. A call's arguments
// arrive as a stream read without blocking, so a long body still being read
// would let a later, shorter call overtake it; each call takes a place when
// it arrives and is handed on only once every earlier one has been.
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>

namespace tarnvik::shell {

class CallOrder {
public:
    using Place = std::uint64_t;

    // When the call arrives.
    Place take_place() { return next_place_++; }

    // When its arguments are read (or it was refused): `go` runs now if every
    // earlier place has gone, otherwise right after the last of them.
    void ready(Place place, std::function<void()> go);

    // Calls taken but not yet handed on.
    std::size_t waiting() const { return next_place_ - next_to_go_; }

private:
    Place next_place_ = 0;
    Place next_to_go_ = 0;
    std::map<Place, std::function<void()>> held_;
    bool running_ = false;
};

}  // namespace tarnvik::shell
