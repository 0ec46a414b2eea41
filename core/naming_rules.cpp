/*
 * Builds the names SysSettings gives captured files: prefix plus five-digit index, a
 * yyyymmddhhmmss stamp, or a name the askName callback supplies, plus temporary names and the
 * watermark text. Each file name is joined under SaveFolder; its folder is created when SaveFolder
 * is missing, and the name then passes through AvoidNameCollision. A LocalClock, when set,
 * replaces the current time.
 */
#include "core/path_utils.h"
#include "core/sys_settings.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace orbisk {
namespace {

QDateTime Now(const LocalClock& clock) { return clock ? clock() : QDateTime::currentDateTime(); }

// yyyymmddhhmmss of the moment.
QString DateTimeDigits(const QDateTime& now) {
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::asprintf("%04d%02d%02d%02d%02d%02d", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second());
}

// The folder is made only when it is missing; a failure leaves the name as it
// is and the writer reports it later.
void EnsureFolderFor(const QString& saveFolder, const QString& path) {
    if (!PathExists(saveFolder)) {
        SysSettings::CreateFolderPath(path);
    }
}

}  // namespace

// Increments but stops at kMaxIndex instead of wrapping: kMaxIndex stays kMaxIndex.
int NextIndex(int index) { return index < kMaxIndex ? index + 1 : kMaxIndex; }

NumberedName SysSettings::MakeFileName(const FileNameProvider& askName,
                                       const LocalClock& clock) const {
    const QDateTime now = Now(clock);
    QString name;
    switch (TypeofImageName) {
        case int(NamingRule::PrefixAndNumber):
            // With PREFIX "IMG" and INDEX 42 this gives SaveFolder/IMG00042; no extension is added
            // here.
            name = SaveFolder + '/' + PREFIX + QString::asprintf("%05d", INDEX);
            break;
        case int(NamingRule::DateAndTime):
            name = SaveFolder + '/' + DateTimeDigits(now);
            break;
        case int(NamingRule::Asked): {
            const std::optional<QString> entered =
                askName ? askName(Language) : std::optional<QString>();
            // No callback, or no entered name, returns an empty name without making any folder.
            if (!entered) {
                return {};
            }
            name = SaveFolder + '/' + *entered;
            break;
        }
        default:
            return {};
    }
    // Only SaveFolder's existence is tested, but the folder created is everything before the
    // name's last slash, so it covers any folder inside an entered name.
    EnsureFolderFor(SaveFolder, name);
    return AvoidNameCollision(name);
}

NumberedName SysSettings::MakeTempFileName(const LocalClock& clock) const {
    const QString name = SaveFolder + QStringLiteral("/Tmp") + DateTimeDigits(Now(clock));
    EnsureFolderFor(SaveFolder, name);
    return AvoidNameCollision(name);
}

QString SysSettings::MakeWatermarkText(const LocalClock& clock) const {
    const bool withDate = DateMark != 0;
    const bool withName = Custom != 0;
    if (!withDate && !withName) {
        return QString();
    }
    QString stamp;
    if (withDate) {
        const QDateTime now = Now(clock);
        const QDate d = now.date();
        const QTime t = now.time();
        stamp = QString::asprintf("%04d/%02d/%02d-%02d:%02d:%02d", d.year(), d.month(), d.day(),
                                  t.hour(), t.minute(), t.second());
    }
    if (withDate && withName) {
        return stamp + ' ' + Name;
    }
    return withDate ? stamp : Name;
}

bool SysSettings::CreateFolderPath(const QString& filePath) {
    const qsizetype slash = filePath.lastIndexOf('/');
    if (slash < 0) {
        return true;
    }
    // The trailing slash is kept: "/a/b/file" gives the folder "/a/b/".
    const QString folder = filePath.left(slash + 1);
    const std::filesystem::path native(QFile::encodeName(folder).toStdString());
    std::error_code error;
    std::filesystem::create_directories(native, error);
    // Judged by the folder existing afterwards, so one that already existed also answers true.
    return std::filesystem::is_directory(native, error);
}

}  // namespace orbisk
