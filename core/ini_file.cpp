#include "core/ini_file.h"

#include "core/text_cut.h"

#include <QFileInfo>

namespace orbisk {

bool CIniFile::SetPath(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return false;
    }
    path_ = path;
    return true;
}

QString CIniFile::ReadString(const QString& section, const QString& key) const {
    const std::optional<platform::IniDocument> doc = ReadDocument();
    return doc ? ReadValue(*doc, section, key) : QString();
}

QString CIniFile::ReadValue(const platform::IniDocument& doc, const QString& section,
                            const QString& key) {
    return CutText(doc.Value(section, key).value_or(QString()), kMaxValueLength);
}

int CIniFile::WriteString(const QString& section, const QString& key, const QString& value,
                          bool create) const {
    if (path_.isEmpty()) {
        return 0;
    }
    std::optional<platform::IniDocument> doc = ReadDocument();
    if (!doc) {
        return 0;
    }
    if (!create && !doc->Value(section, key).has_value()) {
        return 1;
    }
    doc->SetValue(section, key, value);
    return WriteDocument(*doc) ? 1 : 0;
}

std::optional<platform::IniDocument> CIniFile::ReadDocument() const {
    platform::IniDocument doc;
    if (path_.isEmpty() || !QFileInfo::exists(path_)) {
        return doc;
    }
    if (!doc.Load(path_, kMaxFileBytes)) {
        return std::nullopt;
    }
    return doc;
}

bool CIniFile::WriteDocument(const platform::IniDocument& doc) const {
    // No larger than a reading takes: the next start must read what it wrote.
    // A file that would grow past it (read in two bytes a character, written
    // in UTF-8) stays as it was rather than losing lines, and the failed
    // save is told.
    return !path_.isEmpty() && doc.Save(path_, kMaxFileBytes);
}

}  // namespace orbisk
