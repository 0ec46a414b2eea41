#pragma once

#include <gtest/gtest.h>
#include <QString>

#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

#include "platform/atomic_file.h"
#include "tests/support/temp_dir.h"

namespace orbisk::test {

// Records the durability steps of every write (from any thread) while it
// lives; the observer before it comes back after.
class DurabilityRecorder final : public platform::DurabilityObserver {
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
    platform::DurabilityObserver* previous_;
    mutable std::mutex lock_;
    std::vector<Step> steps_;
};

// One writer of a file the operator is told about, for tables of them: it
// writes into the fresh folder and returns the path it reports written, empty
// on failure.
struct DurableWriterCase {
    const char* name;
    std::function<QString(const TempDir&)> write;
};

inline void PrintTo(const DurableWriterCase& c, std::ostream* os) { *os << c.name; }

// Runs the writer in a fresh folder under a recorder: whether the file it
// reports is there, made durable.
testing::AssertionResult WritesDurably(const DurableWriterCase& writer);

}  // namespace orbisk::test
