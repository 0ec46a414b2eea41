#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace orbisk::test {

// What a program written by someone else made of our output.
struct ToolRun {
    bool started = false;  // false: the program is not installed
    int exitCode = -1;
    QByteArray output;  // standard output
    QByteArray errors;  // standard error
};

// Runs `program` (looked up in PATH) with `arguments` and waits up to a minute
// for it, calling `whileRunning` (when given) every few milliseconds meanwhile:
// a window the program talks to answers there. A program still running then
// is killed. Started with posix_spawn, not QProcess: QProcess's vfork-like
// clone shares the test's memory, where ThreadSanitizer takes the child for a
// fork of the whole test and refuses every thread the test starts afterwards.
ToolRun RunOutsideTool(const QString& program, const QStringList& arguments,
                       const std::function<void()>& whileRunning = {});

}  // namespace orbisk::test
