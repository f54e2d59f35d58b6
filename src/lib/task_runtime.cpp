#include "lib/task_runtime.hpp"

#include <thread>

namespace tarnvik {

asio::thread_pool& task_runtime() {
    // Leaked on purpose: destroying the pool at exit would join threads that
    // may be waiting on a child program for minutes.
    static auto* pool = new asio::thread_pool(std::max(2u, std::thread::hardware_concurrency()));
    return *pool;
}

}  // namespace tarnvik
