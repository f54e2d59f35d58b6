#include "lib/task_runtime.hpp"

#include <thread>

namespace tarnvik {

asio::thread_pool& task_runtime() {
    // Leaked on purpose: destroying the pool at exit would join threads that
    // may be waiting on a child program for minutes.
    static auto* pool = new asio::thread_pool(std::max(2u, std::thread::hardware_concurrency()));
    return *pool;
}

InTurn& inline_commands_worker() {
    // Leaked like the task runtime: a command may be waiting on a program
    // that never ends when the process does.
    static auto* pool = new asio::thread_pool(1);
    static auto* strand = new InTurn(asio::make_strand(*pool));
    return *strand;
}

}  // namespace tarnvik
