/*
 * DurabilityRecorder installs itself as the process's durability observer while it lives and
 * restores the observer it replaced when destroyed. Under a mutex, it logs each data sync, rename
 * and folder sync with absolute paths. Check walks that log backwards to the last step that gave a
 * file its name, and judges that step by its neighbours. NamesTakenAtCommit uses the same hook to
 * plant files once, at a writer's first matching data sync. WritesDurably runs a writer under a
 * fresh recorder and checks the file it reports.
 */
#include "tests/support/durability_recorder.h"

#include <QFileInfo>

#include <utility>

namespace orbisk::test {

// The previous observer is captured before this one is installed, so nested observers restore in
// reverse order.
DurabilityRecorder::DurabilityRecorder() : previous_(platform::CurrentDurabilityObserver()) {
    platform::SetDurabilityObserver(this);
}

DurabilityRecorder::~DurabilityRecorder() { platform::SetDurabilityObserver(previous_); }

void DurabilityRecorder::DataSynced(const QString& file) {
    std::lock_guard l(lock_);
    // Paths are stored absolute so that a relative and an absolute spelling of one file compare
    // equal in Check.
    steps_.push_back({'s', QFileInfo(file).absoluteFilePath(), {}});
}

void DurabilityRecorder::Renamed(const QString& from, const QString& to) {
    std::lock_guard l(lock_);
    steps_.push_back({'r', QFileInfo(from).absoluteFilePath(), QFileInfo(to).absoluteFilePath()});
}

void DurabilityRecorder::FolderSynced(const QString& folder) {
    std::lock_guard l(lock_);
    steps_.push_back({'f', QFileInfo(folder).absoluteFilePath(), {}});
}

testing::AssertionResult DurabilityRecorder::MadeDurable(const QString& path) const {
    return Check(path, true);
}

testing::AssertionResult DurabilityRecorder::DataSyncedBeforeItsName(const QString& path) const {
    return Check(path, false);
}

testing::AssertionResult DurabilityRecorder::Check(const QString& path, bool folderToo) const {
    const QFileInfo info(path);
    const QString file = info.absoluteFilePath();
    const QString folder = info.absolutePath();
    std::lock_guard l(lock_);
    // The rendered log goes into failure messages. It runs while lock_ is already held and does
    // not lock again.
    const auto steps = [&] {
        QString all;
        for (const Step& s : steps_) {
            all += QStringLiteral("\n  %1 %2%3")
                       .arg(s.kind)
                       .arg(s.path, s.to.isEmpty() ? "" : " -> " + s.to);
        }
        return all.isEmpty() ? QStringLiteral(" none") : all;
    };
    const auto at = [&](std::size_t i, char kind, const QString& p) {
        return i < steps_.size() && steps_[i].kind == kind && steps_[i].path == p;
    };
    // The last step that gave the file its name decides.
    for (std::size_t i = steps_.size(); i-- > 0;) {
        const Step& s = steps_[i];
        if (s.kind == 'r' && s.to == file) {
            // The data sync must be the step immediately before the rename and must name the
            // rename's source; any step between them fails.
            if (i == 0 || !at(i - 1, 's', s.path)) {
                return testing::AssertionFailure()
                       << "renamed into place without its data synced first; steps:"
                       << steps().toStdString();
            }
            if (folderToo && !at(i + 1, 'f', folder)) {
                return testing::AssertionFailure()
                       << "renamed into place, its folder not synced after; steps:"
                       << steps().toStdString();
            }
            return testing::AssertionSuccess();
        }
        // A file written in place never appears as a rename target, so its own data sync is the
        // step that decides.
        if (s.kind == 's' && s.path == file) {
            if (folderToo && !at(i + 1, 'f', folder)) {
                return testing::AssertionFailure()
                       << "synced in place, its folder not synced after; steps:"
                       << steps().toStdString();
            }
            return testing::AssertionSuccess();
        }
    }
    return testing::AssertionFailure()
           << file.toStdString()
           << " was neither synced nor renamed into place; steps:" << steps().toStdString();
}

NamesTakenAtCommit::NamesTakenAtCommit(QStringList names, QByteArray startingWith)
    : previous_(platform::CurrentDurabilityObserver()),
      names_(std::move(names)),
      startingWith_(std::move(startingWith)) {
    platform::SetDurabilityObserver(this);
}

NamesTakenAtCommit::~NamesTakenAtCommit() { platform::SetDurabilityObserver(previous_); }

void NamesTakenAtCommit::DataSynced(const QString& file) {
    // Planting happens only once. An empty startingWith is a prefix of any contents, so the first
    // synced file triggers it.
    if (planted_ || !ReadBytes(file).startsWith(startingWith_)) {
        return;
    }
    planted_ = true;
    for (const QString& name : names_) {
        // Each name is written with the same marker bytes, so a test can tell planted files from
        // the writer's own.
        EXPECT_TRUE(WriteBytes(name, Bytes())) << name.toStdString();
    }
}

testing::AssertionResult WritesDurably(const DurableWriterCase& writer) {
    TempDir dir;
    // The recorder is created before the writer runs, so it captures every step of the write.
    DurabilityRecorder recorder;
    const QString path = writer.write(dir);
    // An empty path or a path that is not a regular file fails before the durability check.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return testing::AssertionFailure() << writer.name << " wrote no file";
    }
    return recorder.MadeDurable(path);
}

}  // namespace orbisk::test
