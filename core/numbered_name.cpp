/*
 * Numbers base names that are taken. A name is taken when the BaseNameTaken callback says so or,
 * with none given, when its folder holds an entry of that base name. AvoidNameCollision returns
 * the base when it is free; NextFreeName steps through Next() until a candidate is free, with no
 * upper bound.
 */
#include "core/numbered_name.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace orbisk {
namespace {

// True for "_" followed by at least one digit and then ".": the page number of
// a capture with several pages.
bool IsPageSuffix(QStringView rest) {
    // Needs at least "_", one digit and "."; "_12.tif" passes, while "_.tif" and "_12" fail.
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
        // For base "Doc", the entries "Doc", "Doc.jpg" and "Doc_3.pdf" count, but "Document.jpg"
        // and "Doc_a.jpg" do not.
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

bool IsTaken(const NumberedName& name, const BaseNameTaken& taken) {
    const QString text = name.Text();
    return taken ? taken(text) : AnyFileOfBaseName(text);
}

}  // namespace

NumberedName AvoidNameCollision(const NumberedName& base, const BaseNameTaken& taken) {
    if (base.IsEmpty() || !IsTaken(base, taken)) {
        return base;
    }
    return NextFreeName(base, taken);
}

NumberedName NextFreeName(const NumberedName& base, const BaseNameTaken& taken) {
    NumberedName candidate = base.Next();
    while (IsTaken(candidate, taken)) {
        candidate = candidate.Next();
    }
    return candidate;
}

}  // namespace orbisk
