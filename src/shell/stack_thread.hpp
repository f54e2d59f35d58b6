#pragma once
// Runs one job on a thread of its own with a given stack size and waits for it.
#include <cstddef>
#include <functional>

#include "lib/result.hpp"

namespace tarnvik::shell {

// Fails with the system's description when the thread cannot be created.
// The name is cut to the 15 bytes a thread name may hold.
Result<void> run_on_thread_and_wait(std::size_t stack_size, const char* name, const std::function<void()>& job);

}  // namespace tarnvik::shell
