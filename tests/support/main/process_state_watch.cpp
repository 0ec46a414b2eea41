/*
 * Reads the process-wide state as named parts, each a map from item to text, and fails any test or
 * test suite that leaves that state different. Readers sit in one registry guarded by a mutex. The
 * registry is filled by static initialisers here and in the state files, and by
 * WatchQtApplicationState. Read calls every reader in registration order, and Changes pairs two
 * readings index by index and lists each item whose text differs. The gtest listener takes a
 * reading when each suite and test starts and compares at its end, so Install must run before
 * RUN_ALL_TESTS.
 */
#include "tests/support/main/process_state_watch.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <locale>
#include <mutex>
#include <new>
#include <set>
#include <sstream>

extern char** environ;

namespace orbisk::test {
namespace {

struct Part {
    std::string name;
    std::function<StateReading()> read;
};

// The lock keeps registration and reading apart. Readers run with it held, so a reader must not
// call WatchProcessState.
struct Parts {
    std::mutex lock;
    std::vector<Part> all;
};

// A function-local static, so the registry exists before the first static initialiser in any file
// registers into it, whatever order the files are initialised in.
Parts& TheParts() {
    static Parts parts;
    return parts;
}

std::string Pointer(const void* p) {
    if (!p) return "none";
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

StateReading Environment() {
    StateReading variables;
    // Each entry splits at its first '=': "HOME=/tmp" gives item HOME with value "\"/tmp\"". The
    // quotes keep an empty variable apart from one Changes shows as unset. An entry without '='
    // becomes an item named by all its text, with value "\"\"".
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        variables[text.substr(0, equals)] =
            "\"" + (equals == std::string::npos ? std::string() : text.substr(equals + 1)) + "\"";
    }
    return variables;
}

StateReading CurrentFolder() {
    char buffer[4096];
    // A path longer than the buffer, or any other getcwd failure, reads "(unknown)".
    return {{"", ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : "(unknown)"}};
}

// Read from the kernel: umask() itself changes it, and another thread may be
// creating files meanwhile.
StateReading Umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // Skips the blanks after the label: "Umask:\t0022" gives "0022".
            return {{"", line.substr(line.find_first_not_of(" \t", 6))}};
        }
    }
    return {{"", "(unknown)"}};
}

StateReading SignalDispositions() {
    StateReading signals;
    // sigaction with no new action only reads. Numbers it refuses to report are left out, and a
    // signal sigabbrev_np has no name for is shown by its number.
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) != 0) continue;
        std::string shown;
        if (action.sa_handler == SIG_DFL) {
            shown = "default";
        } else if (action.sa_handler == SIG_IGN) {
            shown = "ignored";
        } else {
            shown = "handled by " + Pointer(reinterpret_cast<const void*>(action.sa_handler));
        }
        const char* name = sigabbrev_np(signal);
        signals[name ? std::string("SIG") + name : "signal " + std::to_string(signal)] = shown;
    }
    // The mask is that of the thread calling Read. With signals 2 and 15 blocked, the text is " 2
    // 15", trimmed to "2 15".
    sigset_t blocked;
    if (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0) {
        std::string shown;
        for (int signal = 1; signal < NSIG; ++signal) {
            if (sigismember(&blocked, signal) == 1) shown += " " + std::to_string(signal);
        }
        signals["blocked on the main thread"] = shown.empty() ? "none" : shown.substr(1);
    }
    return signals;
}

StateReading ResourceLimits() {
    static const std::pair<int, const char*> kLimits[] = {
        {RLIMIT_AS, "RLIMIT_AS"},
        {RLIMIT_CORE, "RLIMIT_CORE"},
        {RLIMIT_CPU, "RLIMIT_CPU"},
        {RLIMIT_DATA, "RLIMIT_DATA"},
        {RLIMIT_FSIZE, "RLIMIT_FSIZE"},
        {RLIMIT_LOCKS, "RLIMIT_LOCKS"},
        {RLIMIT_MEMLOCK, "RLIMIT_MEMLOCK"},
        {RLIMIT_MSGQUEUE, "RLIMIT_MSGQUEUE"},
        {RLIMIT_NICE, "RLIMIT_NICE"},
        {RLIMIT_NOFILE, "RLIMIT_NOFILE"},
        {RLIMIT_NPROC, "RLIMIT_NPROC"},
        {RLIMIT_RSS, "RLIMIT_RSS"},
        {RLIMIT_RTPRIO, "RLIMIT_RTPRIO"},
        {RLIMIT_RTTIME, "RLIMIT_RTTIME"},
        {RLIMIT_SIGPENDING, "RLIMIT_SIGPENDING"},
        {RLIMIT_STACK, "RLIMIT_STACK"},
    };
    // Soft and hard limit in one item, e.g. "1024 of 4096", with RLIM_INFINITY read as
    // "unlimited". Limits getrlimit refuses are left out.
    const auto shown = [](rlim_t value) {
        return value == RLIM_INFINITY ? std::string("unlimited") : std::to_string(value);
    };
    StateReading limits;
    for (const auto& [resource, name] : kLimits) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) == 0) {
            limits[name] = shown(limit.rlim_cur) + " of " + shown(limit.rlim_max);
        }
    }
    return limits;
}

StateReading Locale() {
    const char* c = std::setlocale(LC_ALL, nullptr);
    return {{"C", c ? c : "(unknown)"}, {"C++ global", std::locale().name()}};
}

StateReading Priority() {
    // getpriority can rightly return -1, so errno, cleared first, tells a failure apart from a
    // nice value of -1.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    return {{"", errno == 0 ? std::to_string(nice) : "(unknown)"}};
}

// The get_ functions only read the handlers. Each is shown by address, "none" when unset.
StateReading Handlers() {
    return {{"terminate", Pointer(reinterpret_cast<const void*>(std::get_terminate()))},
            {"new", Pointer(reinterpret_cast<const void*>(std::get_new_handler()))}};
}

StateReading OpenCv() {
    return {{"threads", std::to_string(cv::getNumThreads())},
            {"optimised code", cv::useOptimized() ? "on" : "off"}};
}

// Registers the operating system, C++ and OpenCV parts at static initialisation. The Qt parts come
// later, from WatchQtApplicationState, so they are read after these.
const bool kProcessParts = [] {
    WatchProcessState("environment variable", Environment);
    WatchProcessState("current folder", CurrentFolder);
    WatchProcessState("umask", Umask);
    WatchProcessState("signal", SignalDispositions);
    WatchProcessState("resource limit", ResourceLimits);
    WatchProcessState("locale", Locale);
    WatchProcessState("scheduling priority", Priority);
    WatchProcessState("C++ handler", Handlers);
    WatchProcessState("OpenCV", OpenCv);
    return true;
}();

}  // namespace

// Names are not merged: a part registered twice is read and compared twice.
bool WatchProcessState(const std::string& part, std::function<StateReading()> read) {
    Parts& parts = TheParts();
    std::lock_guard l(parts.lock);
    parts.all.push_back({part, std::move(read)});
    return true;
}

std::vector<std::pair<std::string, StateReading>> ProcessStateWatch::Read() {
    Parts& parts = TheParts();
    std::lock_guard l(parts.lock);
    std::vector<std::pair<std::string, StateReading>> readings;
    readings.reserve(parts.all.size());
    // Readers run in registration order, so two readings of an unchanged registry line up index by
    // index for Changes.
    for (const Part& part : parts.all) readings.emplace_back(part.name, part.read());
    return readings;
}

std::string ProcessStateWatch::Changes(
    const std::vector<std::pair<std::string, StateReading>>& before,
    const std::vector<std::pair<std::string, StateReading>>& after) {
    std::ostringstream changed;
    // Parts are paired by index and skipped when their names differ. Parts beyond the shorter
    // reading are not compared.
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
        const auto& [part, was] = before[i];
        if (after[i].first != part) continue;
        const StateReading& is = after[i].second;
        // The union of both readings' items, so an item that appears or vanishes is reported
        // against "unset". Removing FOO="x" gives "\n  environment variable FOO: \"x\" before,
        // unset after".
        std::set<std::string> items;
        for (const auto& [item, value] : was) items.insert(item);
        for (const auto& [item, value] : is) items.insert(item);
        for (const std::string& item : items) {
            const auto a = was.find(item);
            const auto b = is.find(item);
            const std::string old = a == was.end() ? "unset" : a->second;
            const std::string now = b == is.end() ? "unset" : b->second;
            if (old != now) {
                // An item named "" prints only its part, e.g. "umask: 0022 before, 0077 after".
                changed << "\n  " << part << (item.empty() ? "" : " " + item) << ": " << old
                        << " before, " << now << " after";
            }
        }
    }
    return changed.str();
}

// gtest's listener list owns and deletes the watch. Call this once, after InitGoogleTest, as the
// test mains do; a second call would report every change twice.
void ProcessStateWatch::Install() {
    // Appended after the result printer: the end of a test reaches the
    // listeners last to first, so the watch's failure comes before the
    // printer's verdict.
    testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateWatch);
}

// Clears the flag so a change a test reported in an earlier suite does not silence this suite's
// own check.
void ProcessStateWatch::OnTestSuiteStart(const testing::TestSuite&) {
    suiteStart_ = Read();
    testLeftChanges_ = false;
}

void ProcessStateWatch::OnTestSuiteEnd(const testing::TestSuite& suite) {
    const std::string changed = Changes(suiteStart_, Read());
    // A test that left the change has failed for it already.
    if (!changed.empty() && !testLeftChanges_) {
        ADD_FAILURE() << "the test suite " << suite.name()
                      << " left process-wide state changed:" << changed;
    }
}

void ProcessStateWatch::OnTestStart(const testing::TestInfo&) { testStart_ = Read(); }

// Each test is compared with its own start. A change left by one test fails that test alone, not
// the later tests that leave the state as they found it.
void ProcessStateWatch::OnTestEnd(const testing::TestInfo&) {
    const std::string changed = Changes(testStart_, Read());
    if (!changed.empty()) {
        testLeftChanges_ = true;
        ADD_FAILURE() << "the test left process-wide state changed:" << changed;
    }
}

}  // namespace orbisk::test
