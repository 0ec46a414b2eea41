#pragma once

#include <QString>

namespace orbisk {

// Makes the program's private temporary folder (under the per-user cache
// folder, mode 0700) and makes it the current directory. Scratch files and
// the printer's log live there, named by full path: without it the program
// writes none, for the current directory is then the one it was started
// from, which belongs to the operator. Returns the absolute folder ending
// with "/", or empty on failure.
QString PrepareTempFolder();

// The folder the last PrepareTempFolder made; empty before, or when it failed.
QString TempFolder();

// Makes TempFolder() answer `folder` again, an answer it gave before: tests
// put back what their PrepareTempFolder changed (the current folder too).
void RestoreTempFolder(const QString& folder);

}  // namespace orbisk
