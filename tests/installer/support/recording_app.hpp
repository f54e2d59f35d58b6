#pragma once
// An application handle that records what the install commands send. Reader
// threads emit concurrently, so every access is locked.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/app_handle.hpp"

namespace tarnvik::testing {

struct Event {
    std::string name;
    std::string text;
    bool operator==(const Event&) const = default;
};

inline Event progress(std::string text) { return {"install-progress", std::move(text)}; }
inline Event log_line(std::string text) { return {"install-log", std::move(text)}; }

// Outlives the handle: the test keeps it to read the events and to learn when
// the last clone of the handle (held by a detached reader thread) is gone.
class EventLog {
public:
    void add(Event e) {
        std::lock_guard lock(mu_);
        events_.push_back(std::move(e));
        cv_.notify_all();
    }

    void mark_released() {
        std::lock_guard lock(mu_);
        released_ = true;
        cv_.notify_all();
    }

    // True once every clone of the handle is dropped, i.e. all readers ended.
    bool wait_released(std::chrono::seconds timeout = std::chrono::seconds(120)) {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, timeout, [&] { return released_; });
    }

    bool wait_for_count(std::size_t n, std::chrono::seconds timeout = std::chrono::seconds(30)) {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, timeout, [&] { return events_.size() >= n; });
    }

    std::vector<Event> events() const {
        std::lock_guard lock(mu_);
        return events_;
    }

    std::vector<std::string> texts(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& e : events())
            if (e.name == name) out.push_back(e.text);
        return out;
    }
    std::vector<std::string> progress_texts() const { return texts("install-progress"); }
    std::vector<std::string> log_texts() const { return texts("install-log"); }

    // Log lines of one pipe: standard error's carry the prefix, which is cut off here.
    std::vector<std::string> stdout_lines() const {
        std::vector<std::string> out;
        for (auto& t : log_texts())
            if (t.rfind("[stderr] ", 0) != 0) out.push_back(t);
        return out;
    }
    std::vector<std::string> stderr_lines() const {
        std::vector<std::string> out;
        for (auto& t : log_texts())
            if (t.rfind("[stderr] ", 0) == 0) out.push_back(t.substr(9));
        return out;
    }

private:
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Event> events_;
    bool released_ = false;
};

class RecordingApp final : public AppHandle {
public:
    explicit RecordingApp(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}
    ~RecordingApp() override { log_->mark_released(); }
    void emit(std::string_view event, std::string_view text) override {
        log_->add({std::string(event), std::string(text)});
    }

private:
    std::shared_ptr<EventLog> log_;
};

// Runs one install command with a fresh recording handle and gives up the
// test's own reference, so `log->wait_released()` means every reader is done.
template <class Body>
auto run_recorded(const std::shared_ptr<EventLog>& log, Body&& body) {
    AppHandlePtr app = std::make_shared<RecordingApp>(log);
    auto result = body(app);
    app.reset();
    return result;
}

}  // namespace tarnvik::testing
