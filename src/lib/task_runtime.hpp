#pragma once
#include <asio/thread_pool.hpp>

namespace tarnvik {

// The shared asynchronous runtime on which the install commands run. Created
// on first use and never joined: the shell waits for running installs through
// RunningInstalls, not through the pool.
asio::thread_pool& task_runtime();

}  // namespace tarnvik
