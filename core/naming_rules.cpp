#include "core/path_utils.h"
#include "core/sys_settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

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

// True for "_" followed by at least one digit and then ".": the page number of
// a capture with several pages.
bool IsPageSuffix(QStringView rest) {
    if (rest.size() < 3 || rest[0] != u'_') {
        return false;
    }
    qsizetype i = 1;
    while (i < rest.size() && rest[i].isDigit()) {
        ++i;
    }
    return i > 1 && i < rest.size() && rest[i] == u'.';
}

bool AnyFileOfBaseName(const QString& base) {
    const QFileInfo info(base);
    const QString leaf = info.fileName();
    if (leaf.isEmpty() || !info.dir().exists()) {
        return false;
    }
    QDirIterator it(info.absolutePath(),
                    QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!name.startsWith(leaf)) {
            continue;
        }
        const QStringView rest = QStringView(name).mid(leaf.size());
        if (rest.isEmpty() || rest[0] == u'.' || IsPageSuffix(rest)) {
            return true;
        }
    }
    return false;
}

// The name split into the root and the number that the numbering of taken
// names gave it: "Doc_3" is number 3 of "Doc"; a name it did not make (no
// suffix, "_1", "_07", a number too large) is number 1 of itself.
std::pair<QString, qint64> NumberedName(const QString& name) {
    constexpr qint64 kLargestNumber = 1'000'000'000;
    const qsizetype cut = name.lastIndexOf(u'_');
    const qsizetype nameStart = name.lastIndexOf(u'/') + 1;
    if (cut <= nameStart || cut + 1 >= name.size() || name[cut + 1] == u'0') {
        return {name, 1};
    }
    const QStringView digits = QStringView(name).mid(cut + 1);
    if (digits.size() > 10 || !std::all_of(digits.begin(), digits.end(),
                                           [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return {name, 1};
    }
    const qint64 number = digits.toLongLong();
    if (number < 2 || number > kLargestNumber) {
        return {name, 1};
    }
    return {name.left(cut), number};
}

// The folder is made only when it is missing; a failure leaves the name as it
// is and the writer reports it later.
void EnsureFolderFor(const QString& saveFolder, const QString& path) {
    if (!PathExists(saveFolder)) {
        SysSettings::CreateFolderPath(path);
    }
}

}  // namespace

int NextIndex(int index) { return index < kMaxIndex ? index + 1 : kMaxIndex; }

QString AvoidNameCollision(const QString& base, const BaseNameTaken& taken) {
    const bool isTaken = taken ? taken(base) : AnyFileOfBaseName(base);
    if (base.isEmpty() || !isTaken) {
        return base;
    }
    return NextFreeName(base, taken);
}

QString NextFreeName(const QString& base, const BaseNameTaken& taken) {
    const auto isTaken = [&](const QString& candidate) {
        return taken ? taken(candidate) : AnyFileOfBaseName(candidate);
    };
    // A number goes on only where the numbering made it, next to its taken
    // root ("Doc" and "Doc_2"); the operator's own "Invoice_2024" is a name.
    auto [root, number] = NumberedName(base);
    if (number > 1 && !isTaken(root)) {
        root = base;
        number = 1;
    }
    for (qint64 n = number + 1;; ++n) {
        const QString candidate = root + '_' + QString::number(n);
        if (!isTaken(candidate)) {
            return candidate;
        }
    }
}

QString SysSettings::MakeFileName(const FileNameProvider& askName, const LocalClock& clock) const {
    const QDateTime now = Now(clock);
    QString name;
    switch (TypeofImageName) {
        case int(NamingRule::PrefixAndNumber):
            name = SaveFolder + '/' + PREFIX + QString::asprintf("%05d", INDEX);
            break;
        case int(NamingRule::DateAndTime):
            name = SaveFolder + '/' + DateTimeDigits(now);
            break;
        case int(NamingRule::Asked): {
            const std::optional<QString> entered =
                askName ? askName(Language) : std::optional<QString>();
            if (!entered) {
                return QString();
            }
            name = SaveFolder + '/' + *entered;
            break;
        }
        default:
            return QString();
    }
    EnsureFolderFor(SaveFolder, name);
    return AvoidNameCollision(name);
}

QString SysSettings::MakeTempFileName(const LocalClock& clock) const {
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
    const QString folder = filePath.left(slash + 1);
    const std::filesystem::path native(QFile::encodeName(folder).toStdString());
    std::error_code error;
    std::filesystem::create_directories(native, error);
    return std::filesystem::is_directory(native, error);
}

}  // namespace orbisk
