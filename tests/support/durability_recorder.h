#pragma once

#include <gtest/gtest.h>
#include <QString>

#include <mutex>
#include <vector>

#include "platform/atomic_file.h"

namespace orbisk::test {

// Records the durability steps of every write (from any thread) while it lives.
class DurabilityRecorder : public platform::DurabilityObserver {
  public:
    DurabilityRecorder();
    ~DurabilityRecorder();
    DurabilityRecorder(const DurabilityRecorder&) = delete;
    DurabilityRecorder& operator=(const DurabilityRecorder&) = delete;

    void DataSynced(const QString& file) override;
    void Renamed(const QString& from, const QString& to) override;
    void FolderSynced(const QString& folder) override;

    // Whether the file at `path` reached its name the durable way: its data
    // synced, then renamed into place with no step between, then its folder
    // synced; or, written in place, its data synced and then its folder.
    testing::AssertionResult MadeDurable(const QString& path) const;

  private:
    struct Step {
        char kind;  // 's' data synced, 'r' renamed, 'f' folder synced
        QString path;
        QString to;  // of a rename
    };
    mutable std::mutex lock_;
    std::vector<Step> steps_;
};

}  // namespace orbisk::test
