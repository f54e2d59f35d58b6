#pragma once
#include <asio/thread_pool.hpp>

namespace tarnvik {

// The shared asynchronous runtime on which the install commands run. Created
// on first use and never joined: running installs are not waited for at exit.
asio::thread_pool& task_runtime();

}  // namespace tarnvik
