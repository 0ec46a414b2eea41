#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace orbisk::test {

// One environment variable for the length of a scope: set or unset while it
// lives, and put back as it was (its value, or its absence) when the scope
// ends, also when an assertion ends the test early. Fixtures hold it as a
// member; a test body holds it as a local.
class EnvGuard {
  public:
    explicit EnvGuard(const char* name)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {}
    EnvGuard(const char* name, const QByteArray& value) : EnvGuard(name) { Set(value); }
    ~EnvGuard() {
        if (wasSet_) {
            qputenv(name_, saved_);
        } else {
            qunsetenv(name_);
        }
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

    void Set(const QByteArray& value) const { qputenv(name_, value); }
    void Unset() const { qunsetenv(name_); }

  private:
    const char* name_;
    bool wasSet_;
    QByteArray saved_;
};

}  // namespace orbisk::test
