/*
 * Keeps one process-wide folder path in a function-local static. PrepareTempFolder builds "work"
 * under the per-user cache location, limits it to its owner, makes it the current directory and
 * stores the result, which is empty on any failure. TempFolder reads the stored value, and
 * RestoreTempFolder overwrites it.
 */
#include "core/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace orbisk {
namespace {

QString& StoredTempFolder() {
    static QString folder;
    return folder;
}

QString MakeTempFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty()) {
        return QString();
    }
    const QString folder = QDir::cleanPath(cache + "/work");
    if (!QDir().mkpath(folder)) {
        return QString();
    }
    // Owner-only read, write and search rights, mode 0700.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // When this fails the folder stays on disk, but an empty answer is stored all the same.
    if (!QDir::setCurrent(folder)) {
        return QString();
    }
    return folder + '/';
}

}  // namespace

QString PrepareTempFolder() {
    // A failure leaves no folder of an earlier success behind.
    StoredTempFolder() = MakeTempFolder();
    return StoredTempFolder();
}

QString TempFolder() { return StoredTempFolder(); }

void RestoreTempFolder(const QString& folder) { StoredTempFolder() = folder; }

}  // namespace orbisk
