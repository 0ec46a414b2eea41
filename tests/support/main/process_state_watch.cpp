#include "tests/support/main/process_state_watch.h"

#include <unistd.h>

#include <set>
#include <sstream>

extern char** environ;

namespace orbisk::test {
namespace {

std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        variables[text.substr(0, equals)] =
            equals == std::string::npos ? std::string() : text.substr(equals + 1);
    }
    return variables;
}

std::string CurrentFolder() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("(unknown)");
}

std::string Shown(const std::map<std::string, std::string>& variables, const std::string& name) {
    const auto it = variables.find(name);
    return it == variables.end() ? std::string("unset") : "\"" + it->second + "\"";
}

}  // namespace

void ProcessStateWatch::Install() {
    // Appended after the result printer: the end of a test reaches the
    // listeners last to first, so the watch's failure comes before the
    // printer's verdict.
    testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateWatch);
}

void ProcessStateWatch::OnTestStart(const testing::TestInfo&) {
    environment_ = Environment();
    folder_ = CurrentFolder();
}

void ProcessStateWatch::OnTestEnd(const testing::TestInfo&) {
    const auto now = Environment();
    std::set<std::string> names;
    for (const auto& [name, value] : environment_) names.insert(name);
    for (const auto& [name, value] : now) names.insert(name);
    std::ostringstream changed;
    for (const std::string& name : names) {
        const std::string before = Shown(environment_, name);
        const std::string after = Shown(now, name);
        if (before != after)
            changed << "\n  " << name << ": " << before << " before, " << after << " after";
    }
    const std::string folder = CurrentFolder();
    if (folder != folder_)
        changed << "\n  current folder: " << folder_ << " before, " << folder << " after";
    if (!changed.str().empty()) {
        ADD_FAILURE() << "the test left process-wide state changed:" << changed.str();
    }
}

}  // namespace orbisk::test
