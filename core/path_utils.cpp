/*
 * Path helpers built on Qt's file classes: existence tests and recursive creation with trailing
 * separators stripped, a write probe for folders, the reading of a folder text the operator types,
 * and shortening of long paths for messages.
 */
#include "core/path_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace orbisk {
namespace {

QString WithoutTrailingSeparator(QString path) {
    // The size check keeps a lone "/" as the root; "/scans//" becomes "/scans".
    while (path.size() > 1 && (path.endsWith('/') || path.endsWith('\\'))) {
        path.chop(1);
    }
    return path;
}

}  // namespace

int PathExists(const QString& path) {
    const QString clean = WithoutTrailingSeparator(path);
    if (clean.isEmpty()) {
        return 0;
    }
    return QFileInfo::exists(clean) ? 1 : 0;
}

int CreateDirectoryPath(const QString& path) {
    if (PathExists(path)) {
        return 1;
    }
    const QString clean = WithoutTrailingSeparator(path);
    if (clean.isEmpty()) {
        return 0;
    }
    // mkpath's own answer is not used; the result comes from checking the folder afterwards.
    QDir().mkpath(clean);
    return QFileInfo(clean).isDir() ? 1 : 0;
}

bool IsWritableFolder(const QString& path) {
    if (!CreateDirectoryPath(path) || !QFileInfo(WithoutTrailingSeparator(path)).isDir()) {
        return false;
    }
    // QTemporaryFile removes the probe file when it goes out of scope.
    QTemporaryFile probe(WithoutTrailingSeparator(path) + QStringLiteral("/.orbisk-write-XXXXXX"));
    // One byte: a full file system refuses it.
    return probe.open() && probe.write("x", 1) == 1 && probe.flush();
}

std::optional<QString> OperatorFolder(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    // As written: "/data/link/../scans" need not be "/data/scans".
    if (!QDir::isRelativePath(text)) {
        return text;
    }
    QString belowHome = text;
    if (text.startsWith('~')) {
        // "~" and "~/scans" pass, "~other/scans" gives none; other relative texts are also joined
        // to the home folder.
        if (text.size() > 1 && text[1] != '/') {
            return std::nullopt;
        }
        belowHome = text.mid(1);
    }
    return QDir::cleanPath(QDir::homePath() + '/' + belowHome);
}

QString ShownPath(const QString& path) {
    if (path.size() <= kShownPathLength) {
        return path;
    }
    const QString gap = QStringLiteral("\u2026");
    // With 400 and a one-unit gap, 399 units remain: 199 from the start and 200 from the end.
    // Either side gives up one unit when that keeps a surrogate pair whole.
    const qsizetype keep = kShownPathLength - gap.size();
    // Never half of a surrogate pair on either side of the gap.
    qsizetype headSize = keep / 2;
    if (path[headSize - 1].isHighSurrogate()) {
        --headSize;
    }
    qsizetype tailSize = keep - headSize;
    if (path[path.size() - tailSize].isLowSurrogate()) {
        --tailSize;
    }
    return path.left(headSize) + gap + path.right(tailSize);
}

QString ShownPaths(const QStringList& paths) {
    QStringList shown;
    for (const QString& path : paths) shown.append(ShownPath(path));
    return shown.join('\n');
}

}  // namespace orbisk
