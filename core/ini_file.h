#pragma once

#include "platform/ini_document.h"

#include <QString>

#include <optional>

namespace orbisk {

// One INI file ("Sys.ini"), read and written a key at a time, or whole through
// ReadDocument/WriteDocument when many keys change together.
class CIniFile {
  public:
    // At most this many UTF-16 units of a value arrive; the rest is cut, so
    // that a hand-made value of megabytes cannot hold up the window. Above
    // what a real value needs: a path of Linux takes at most 4,095 bytes, and
    // a text of 4,095 characters takes at most twice that. The fields that
    // write a value refuse a longer one: what the program writes, it reads
    // back whole.
    static constexpr qsizetype kMaxValueLength = 2 * 4095;
    // Sys.ini holds some sixty short keys, a few KB; a file thousands of times
    // that is no settings file, and reading it whole would hold up the
    // program: it is refused before it is read.
    static constexpr qint64 kMaxFileBytes = qint64(16) << 20;

    // Stores `path` and answers true when a file exists there; otherwise the
    // stored path stays as it was and the answer is false.
    bool SetPath(const QString& path);
    const QString& Path() const { return path_; }

    // The value, cut to kMaxValueLength characters; empty when the file,
    // section or key is missing or the file cannot be read.
    QString ReadString(const QString& section, const QString& key) const;
    // The same from a document read before.
    static QString ReadValue(const platform::IniDocument& doc, const QString& section,
                             const QString& key);

    // Writes one key and replaces the file atomically; 1 on success, 0 on
    // failure (a file that cannot be read is not replaced). With `create`
    // false a key that does not exist yet is left out and the answer is 1.
    int WriteString(const QString& section, const QString& key, const QString& value,
                    bool create) const;

    // The file as it is now: an empty document when there is no file yet,
    // nothing when there is one that cannot be read (too large, no regular
    // file, a read error). And its atomic replacement by `doc` (false, with
    // the old file intact, on failure, and when `doc` in UTF-8 would be
    // larger than kMaxFileBytes).
    std::optional<platform::IniDocument> ReadDocument() const;
    bool WriteDocument(const platform::IniDocument& doc) const;

  private:
    QString path_;
};

}  // namespace orbisk
