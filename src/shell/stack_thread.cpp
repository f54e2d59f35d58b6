/*
 * Runs a job on a fresh pthread with a chosen stack size and blocks until it ends; the job and the
 * thread name travel in a Job on the caller's stack.
 */
#include "shell/stack_thread.hpp"

#include <pthread.h>

#include <string>

#include "lib/os_error.hpp"

namespace tarnvik::shell {
namespace {

struct Job {
    const std::function<void()>* fn;
    std::string name;
};

void* thread_main(void* arg) {
    auto* job = static_cast<Job*>(arg);
    pthread_setname_np(pthread_self(), job->name.c_str());
    (*job->fn)();
    return nullptr;
}

}  // namespace

Result<void> run_on_thread_and_wait(std::size_t stack_size, const char* name, const std::function<void()>& job) {
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) return make_error(os_error_text(rc));
    rc = pthread_attr_setstacksize(&attr, stack_size);
    if (rc != 0) {
        pthread_attr_destroy(&attr);
        return make_error(os_error_text(rc));
    }
    // Linux thread names hold 15 bytes plus the terminator; a longer one makes pthread_setname_np
    // fail.
    Job j{&job, std::string(name).substr(0, 15)};
    pthread_t thread;
    rc = pthread_create(&thread, &attr, &thread_main, &j);
    pthread_attr_destroy(&attr);
    if (rc != 0) return make_error(os_error_text(rc));
    // Joining before returning keeps `j` and `job` alive for the whole run.
    pthread_join(thread, nullptr);
    return success();
}

}  // namespace tarnvik::shell
