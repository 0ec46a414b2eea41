#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orbisk::test {

// One part of the process-wide state as words: each item of it (a variable,
// a signal, a limit; "" for a part of one item) and its value.
using StateReading = std::map<std::string, std::string>;

// Adds a part of the process-wide state to what the watch compares: `part`
// names it in the failure, `read` reads it. Returns true, for registering
// from a static initialiser.
bool WatchProcessState(const std::string& part, std::function<StateReading()> read);

// The parts a Qt application holds (its names, locale, font, palette,
// translators, message handler and the like); the Qt main adds them.
void WatchQtApplicationState();

// Fails a test that leaves process-wide state changed behind it: what the
// operating system keeps for the process (the environment, the current
// folder, the umask, signal dispositions, resource limits, the C locale),
// OpenCV's and Qt's process-wide settings, and the program's own
// process-wide state in the libraries a test program links
// (tests/support/main/state/), compared after the fixture is gone with what
// they were before the test began; a test suite's, around the suite. A test
// that sets one must put it back, also when an assertion ends it early (the
// guards of tests/support), or the tests after it run in its world.
class ProcessStateWatch : public testing::EmptyTestEventListener {
  public:
    // Adds the watch to the listeners; called by the test mains.
    static void Install();

    // The state now, every part registered.
    static std::vector<std::pair<std::string, StateReading>> Read();
    // The parts that differ between two readings, one line each ("" for none).
    static std::string Changes(const std::vector<std::pair<std::string, StateReading>>& before,
                               const std::vector<std::pair<std::string, StateReading>>& after);

    void OnTestSuiteStart(const testing::TestSuite& suite) override;
    void OnTestSuiteEnd(const testing::TestSuite& suite) override;
    void OnTestStart(const testing::TestInfo& test) override;
    void OnTestEnd(const testing::TestInfo& test) override;

  private:
    std::vector<std::pair<std::string, StateReading>> suiteStart_;
    std::vector<std::pair<std::string, StateReading>> testStart_;
    bool testLeftChanges_ = false;
};

}  // namespace orbisk::test
