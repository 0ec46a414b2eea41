#pragma once

#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/worker_thread.h"

namespace orbisk {

// Page files checked (IsSoundPageFile) ahead of their use. A JPEG check
// decodes the whole stream, so the checks run side by side, one thread per
// core, in the order of the list, while the caller uses the pages already
// checked. The object stops the checks not yet begun when it goes.
class PageFileChecks {
  public:
    explicit PageFileChecks(QStringList paths);
    ~PageFileChecks();
    PageFileChecks(const PageFileChecks&) = delete;
    PageFileChecks& operator=(const PageFileChecks&) = delete;

    // Whether page `index` is a sound page file; waits for its check.
    bool IsSound(qsizetype index);

  private:
    enum class Verdict : unsigned char { kPending, kSound, kUnsound };

    void CheckPages(const platform::WorkerThread::Context& context);

    const QStringList paths_;
    std::mutex mutex_;
    std::condition_variable checked_;
    qsizetype next_ = 0;             // the first page no thread has taken
    std::vector<Verdict> verdicts_;  // by page
    std::unique_ptr<platform::WorkerThread[]> workers_;
    qsizetype workerCount_ = 0;
};

}  // namespace orbisk
