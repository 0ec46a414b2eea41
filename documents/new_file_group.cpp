#include "documents/new_file_group.h"

#include <optional>
#include <utility>

#include "documents/target_name.h"
#include "platform/atomic_file.h"

namespace orbisk {

NewFileGroup::NewFileGroup(const NumberedName& base, BaseNameTaken taken)
    : base_(base), taken_(std::move(taken)) {}

NewFileGroup::~NewFileGroup() = default;

bool NewFileGroup::Write(const QString& ending,
                         const std::function<bool(const QString& file)>& write) {
    if (committed_) {
        return false;
    }
    // Not even the temporary file takes its cue from a file of that name (its
    // mode, or a refusal).
    while (NameTaken(base_.Text() + ending)) {
        base_ = NextFreeName(base_, taken_);
    }
    auto target = std::make_unique<platform::AtomicFileTarget>(base_.Text() + ending);
    if (!target->IsValid() || !write(target->TempPath())) {
        return false;
    }
    files_.push_back({ending, std::move(target), QString()});
    return true;
}

bool NewFileGroup::Write(const QString& ending, const QByteArray& bytes) {
    return Write(ending,
                 [&bytes](const QString& file) { return platform::WriteWholeFile(file, bytes); });
}

QStringList NewFileGroup::Commit() {
    if (committed_) {
        return {};
    }
    committed_ = true;
    // The files were written under a name chosen before; another station's
    // capture of that base name, in any format, may have come meanwhile.
    if (!files_.empty()) {
        base_ = AvoidNameCollision(base_, taken_);
    }
    QStringList lost;
    for (File& file : files_) {
        const std::optional<QString> name =
            CommitAsNewFile(*file.target, base_, file.ending, taken_);
        if (name) {
            file.name = *name;
        } else {
            lost.append(base_.Text() + file.ending);
        }
    }
    return lost;
}

QString NewFileGroup::NameOf(const QString& ending) const {
    for (const File& file : files_) {
        if (file.ending == ending) {
            return file.name;
        }
    }
    return QString();
}

QString WriteNewFile(const NumberedName& base, const QString& ending,
                     const std::function<bool(const QString& file)>& write) {
    NewFileGroup file(base);
    if (!file.Write(ending, write)) {
        return QString();
    }
    file.Commit();
    return file.NameOf(ending);
}

}  // namespace orbisk
