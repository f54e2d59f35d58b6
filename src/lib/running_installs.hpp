#pragma once
// The installs still under way: each install task from its dispatch to its
// answer, and each reader of a source build's output until its pipe closes.
// A window closed meanwhile waits for the count to fall to zero before the
// process ends, so no child loses the reader of its pipes half-way.
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace tarnvik {

class RunningInstalls {
public:
    // Counts from its making until it is destroyed or reset.
    class Hold {
    public:
        Hold() = default;
        explicit Hold(RunningInstalls& owner);
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { reset(); }

        void reset();

    private:
        RunningInstalls* owner_ = nullptr;
    };

    // The one count the program's installs use.
    static RunningInstalls& process();

    Hold hold() { return Hold(*this); }
    std::size_t count() const;

    // Runs fn once the count is zero: at once, on this thread, when it is
    // already; otherwise on the thread whose hold ends last.
    void when_none(std::function<void()> fn);

private:
    void add();
    void release();

    mutable std::mutex mutex_;
    std::size_t count_ = 0;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace tarnvik
