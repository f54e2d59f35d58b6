#pragma once
// The two events through which the install commands report to the page. The
// texts are an interface: the page looks for "Dependencies installed" and
// "successfully" in the progress text, and only the success texts hold them.
#include <string_view>

#include "lib/app_handle.hpp"

namespace tarnvik {

inline constexpr std::string_view install_progress_event = "install-progress";
inline constexpr std::string_view install_log_event = "install-log";

// A lost event is ignored: emit reports nothing back.
inline void emit_progress(const AppHandlePtr& app, std::string_view text) { app->emit(install_progress_event, text); }

}  // namespace tarnvik
