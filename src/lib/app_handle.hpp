#pragma once
#include <memory>
#include <string_view>

namespace tarnvik {

// The running application as the commands see it. emit may be called from any
// thread; the shell carries the event to the main loop and on to every page
// listener of that name, and may make the caller wait while the page is behind.
// Its outcome is not reported: a lost event is ignored.
class AppHandle {
public:
    virtual ~AppHandle() = default;
    virtual void emit(std::string_view event, std::string_view text) = 0;
};

using AppHandlePtr = std::shared_ptr<AppHandle>;

}  // namespace tarnvik
