#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orbisk::test {

// Fails a test that leaves process-wide state changed behind it: the
// environment and the current folder, compared after the fixture is gone
// with what they were before the test began. A test that sets them must put
// them back, also when an assertion ends it early (EnvGuard), or the tests
// after it run in its world.
class ProcessStateWatch : public testing::EmptyTestEventListener {
  public:
    // Adds the watch to the listeners; called by the test mains.
    static void Install();

    void OnTestStart(const testing::TestInfo& test) override;
    void OnTestEnd(const testing::TestInfo& test) override;

  private:
    std::map<std::string, std::string> environment_;
    std::string folder_;
};

}  // namespace orbisk::test
