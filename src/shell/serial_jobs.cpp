#include "shell/serial_jobs.hpp"

#include <asio/post.hpp>
#include <asio/strand.hpp>

namespace tarnvik::shell {

JobRunner one_at_a_time_on(asio::thread_pool& pool) {
    // Copies of a strand share one queue, so every copy of the runner keeps
    // the one order.
    return [strand = asio::make_strand(pool)](std::function<void()> job) { asio::post(strand, std::move(job)); };
}

}  // namespace tarnvik::shell
