#pragma once

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>

#include <atomic>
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
    // The first half of that: the data synced before the file took its name
    // (written in place: synced at all); the folder not looked at.
    testing::AssertionResult DataSyncedBeforeItsName(const QString& path) const;

  private:
    testing::AssertionResult Check(const QString& path, bool folderToo) const;

    struct Step {
        char kind;  // 's' data synced, 'r' renamed, 'f' folder synced
        QString path;
        QString to;  // of a rename
    };
    platform::DurabilityObserver* previous_;
    mutable std::mutex lock_;
    std::vector<Step> steps_;
};

// Another station saving into the same folder, at the worst moment: when a
// writer has synced the data of a new file and is about to give it its name,
// the station's files appear under `names` (once, at the first such file
// whose bytes begin with `startingWith`; any file when that is empty). The
// observer before it comes back after.
class NamesTakenAtCommit final : public platform::DurabilityObserver {
  public:
    explicit NamesTakenAtCommit(QStringList names, QByteArray startingWith = {});
    ~NamesTakenAtCommit();
    NamesTakenAtCommit(const NamesTakenAtCommit&) = delete;
    NamesTakenAtCommit& operator=(const NamesTakenAtCommit&) = delete;

    void DataSynced(const QString& file) override;
    void Renamed(const QString&, const QString&) override {}
    void FolderSynced(const QString&) override {}

    // What every planted file holds.
    static QByteArray Bytes() { return "another station's file"; }
    bool Planted() const { return planted_; }

  private:
    platform::DurabilityObserver* previous_;
    const QStringList names_;
    const QByteArray startingWith_;
    std::atomic<bool> planted_ = false;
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
