/*
 * Runs an outside program with its standard output and standard error each captured through a
 * pipe, and waits for it with a one-minute deadline. Pipe owns both ends and closes them once, so
 * every early return lets go of them. RunOutsideTool builds argv, spawns with the pipes' write
 * ends as the child's stdout and stderr, and closes its own copies of those ends. It then polls
 * both read ends, calling the caller's hook on each round, until both reach end of file or the
 * deadline passes. A child still writing at the deadline is killed, and the child is always reaped
 * before returning.
 */
#include "tests/support/outside_tool.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

// Passed to posix_spawnp so the child inherits the test's current environment, including variables
// a test has just set.
extern char** environ;

namespace orbisk::test {
namespace {

constexpr auto kToolTime = std::chrono::minutes(1);
// Poll timeout, so when both pipes are silent `whileRunning` is called about every 10 ms.
constexpr int kPollMs = 10;

// The read and write ends of a pipe, closed when they go.
class Pipe {
  public:
    Pipe() {
        // On failure both ends are marked -1, so checking the read end alone in Made is enough.
        if (::pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool Made() const { return ends_[0] >= 0; }
    int Read() const { return ends_[0]; }
    int Write() const { return ends_[1]; }
    void CloseRead() { Close(ends_[0]); }
    void CloseWrite() { Close(ends_[1]); }

  private:
    // Resetting to -1 makes a second close, as in the destructor after Drain, do nothing.
    static void Close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int ends_[2];
};

// Appends what `pipe` has to `into`; closes its read end at its end.
void Drain(Pipe& pipe, QByteArray& into) {
    char buffer[4096];
    const ssize_t n = ::read(pipe.Read(), buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, n);
    } else if (n == 0 || errno != EINTR) {
        pipe.CloseRead();
    }
}

}  // namespace

ToolRun RunOutsideTool(const QString& program, const QStringList& arguments,
                       const std::function<void()>& whileRunning) {
    ToolRun run;
    Pipe out, err;
    // The run keeps started false and exitCode -1.
    if (!out.Made() || !err.Made()) return run;
    // Owns the bytes that argv points into, so it must outlive the spawn call.
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString& argument : arguments) texts.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.Write(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.Write(), STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write ends closed, read returns 0 once the child exits, which ends the
    // loop.
    out.CloseWrite();
    err.CloseWrite();
    if (spawned != 0) return run;
    run.started = true;

    const auto deadline = std::chrono::steady_clock::now() + kToolTime;
    while ((out.Read() >= 0 || err.Read() >= 0) && std::chrono::steady_clock::now() < deadline) {
        if (whileRunning) whileRunning();
        pollfd fds[2] = {{out.Read(), POLLIN, 0}, {err.Read(), POLLIN, 0}};
        // A timeout, or a poll cut short by a signal, just starts another round.
        if (::poll(fds, 2, kPollMs) <= 0) continue;
        // A hang-up also sets revents; Drain then reads 0 and closes that end, so poll ignores its
        // -1 from then on.
        if (fds[0].revents) Drain(out, run.output);
        if (fds[1].revents) Drain(err, run.errors);
    }
    if (out.Read() >= 0 || err.Read() >= 0) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal, including the kill above, gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace orbisk::test
