/*
 * Finds free names for new files. ReplaceExtension and FreeFileName cut a path at its file name's
 * extension, NameTaken and TakenWithExtension test a base name, and CommitAsNewFile hands an
 * AtomicFileTarget one name after another until one commits. FreeFileName picks a name before
 * writing, and CommitUnderFreeName then commits under it, moving on with NextFreeName whenever
 * that name was taken in between.
 */
#include "documents/target_name.h"

#include <QFileInfo>

#include "platform/atomic_file.h"

namespace orbisk {
namespace {

// Where the extension of the path's file name begins; the path's length when
// it has none.
qsizetype ExtensionStart(const QString& path) {
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot at or before nameStart is no extension: for "/a/.scans" both are 3, so the whole path
    // is kept. With no slash, lastIndexOf gives -1 and nameStart 0.
    return dot > nameStart ? dot : path.size();
}

}  // namespace

QString ReplaceExtension(const QString& path, const QString& extension) {
    return path.left(ExtensionStart(path)) + extension;
}

bool NameTaken(const QString& path) {
    const QFileInfo info(path);
    // isSymLink catches a dangling link, for which exists() is false because it follows the link.
    return info.exists() || info.isSymLink();
}

BaseNameTaken TakenWithExtension(const QString& extension) {
    return [extension](const QString& base) { return NameTaken(base + extension); };
}

NumberedFileName FreeFileName(const QString& path) {
    const qsizetype cut = ExtensionStart(path);
    const QString extension = path.mid(cut);
    return {AvoidNameCollision(path.left(cut), TakenWithExtension(extension)), extension};
}

std::optional<QString> CommitAsNewFile(platform::AtomicFileTarget& file, NumberedName& base,
                                       const QString& ending, const BaseNameTaken& taken) {
    // Each name tried was free a moment before; a folder that fills this fast
    // is no place to go on searching.
    constexpr int kAttempts = 100;
    // Only NameTaken keeps the loop going. After kAttempts taken names nothing is returned, and
    // base has already moved past the last name tried.
    for (int i = 0; i < kAttempts; ++i) {
        const QString name = base.Text() + ending;
        switch (file.CommitAsNew(name)) {
            case platform::AtomicFileTarget::NewNameCommit::Committed:
                return name;
            case platform::AtomicFileTarget::NewNameCommit::NameTaken:
                base = NextFreeName(base, taken);
                break;
            case platform::AtomicFileTarget::NewNameCommit::Failed:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<QString> CommitUnderFreeName(platform::AtomicFileTarget& file,
                                           const NumberedFileName& name) {
    NumberedName base = name.base;
    return CommitAsNewFile(file, base, name.extension, TakenWithExtension(name.extension));
}

}  // namespace orbisk
