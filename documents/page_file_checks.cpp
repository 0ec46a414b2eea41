/*
 * Runs IsSoundPageFile over the paths on up to one worker per core. Each worker claims the next
 * unclaimed index under the mutex and publishes its verdict through the condition variable.
 * IsSound waits for its own index, or checks the page itself when no worker started.
 */
#include "documents/page_file_checks.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "documents/image_files.h"

namespace orbisk {

PageFileChecks::PageFileChecks(QStringList paths)
    : paths_(std::move(paths)),
      verdicts_(static_cast<std::size_t>(paths_.size()), Verdict::kPending) {
    // hardware_concurrency may report 0, hence the floor of one; an empty list starts no worker.
    const qsizetype cores = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype count = std::min(cores, paths_.size());
    workers_ = std::make_unique<platform::WorkerThread[]>(static_cast<std::size_t>(count));
    try {
        // workerCount_ counts only threads that started, so the destructor stops exactly those.
        for (; workerCount_ < count; ++workerCount_) {
            workers_[workerCount_].Start(
                [this](const platform::WorkerThread::Context& context) { CheckPages(context); });
        }
    } catch (const std::system_error&) {
        // No more threads to be had: fewer check the same pages, or the
        // caller checks them itself.
    }
}

PageFileChecks::~PageFileChecks() {
    // Every worker is asked to stop before any is joined, so they wind down side by side.
    for (qsizetype i = 0; i < workerCount_; ++i) workers_[i].RequestStop();
    for (qsizetype i = 0; i < workerCount_; ++i) workers_[i].Stop();
}

void PageFileChecks::CheckPages(const platform::WorkerThread::Context& context) {
    std::unique_lock lock(mutex_);
    while (next_ < paths_.size() && !context.StopRequested()) {
        const qsizetype page = next_++;
        // The check runs unlocked so other workers and IsSound callers are not held up.
        lock.unlock();
        const Verdict verdict = IsSoundPageFile(paths_[page]) ? Verdict::kSound : Verdict::kUnsound;
        lock.lock();
        verdicts_[static_cast<std::size_t>(page)] = verdict;
        checked_.notify_all();
    }
}

bool PageFileChecks::IsSound(qsizetype index) {
    if (index < 0 || index >= paths_.size()) return false;
    const auto at = static_cast<std::size_t>(index);
    std::unique_lock lock(mutex_);
    if (workerCount_ == 0) {
        // Without helpers the caller checks its pages itself, in turn.
        if (verdicts_[at] == Verdict::kPending) {
            lock.unlock();
            const bool sound = IsSoundPageFile(paths_[index]);
            lock.lock();
            verdicts_[at] = sound ? Verdict::kSound : Verdict::kUnsound;
        }
    }
    // With workers, this wakes on each notify_all until this page's verdict is set.
    checked_.wait(lock, [&] { return verdicts_[at] != Verdict::kPending; });
    return verdicts_[at] == Verdict::kSound;
}

}  // namespace orbisk
