#pragma once
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>

namespace tarnvik {

// The shared asynchronous runtime on which the install commands run. Created
// on first use and never joined: the shell waits for running installs through
// RunningInstalls, not through the pool.
asio::thread_pool& task_runtime();

// Runs what is posted to it one at a time, in the order posted.
using InTurn = asio::strand<asio::thread_pool::executor_type>;

// The one worker thread of the inline commands, so that none of them holds
// the main loop while its program runs. A thread of its own: installs and
// secret-store calls on the task runtime can hold their threads for minutes.
// Created on first use and never joined.
InTurn& inline_commands_worker();

}  // namespace tarnvik
