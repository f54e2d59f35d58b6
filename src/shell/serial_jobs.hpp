#pragma once
// Blocking jobs that must not overlap and must keep the order in which they
// were handed over: the secret store's keep, read and remove, where a remove
// that overtook the keep before it would leave the token behind.
#include <asio/thread_pool.hpp>
#include <functional>

namespace tarnvik::shell {

using JobRunner = std::function<void(std::function<void()>)>;

// Runs each job on the pool's threads, one at a time, in the order given.
JobRunner one_at_a_time_on(asio::thread_pool& pool);

}  // namespace tarnvik::shell
