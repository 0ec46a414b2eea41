#pragma once

#include <chrono>
#include <functional>

namespace orbisk::test {

// How long a test waits for an event that must come, or lets a thread stuck
// on a fault go on before it fails the test. Long: a wait ends as soon as its
// event comes, and a loaded machine (CI's parallel parts under the
// sanitizers) must not turn a slow event into a failure.
inline constexpr std::chrono::milliseconds kEventWait = std::chrono::seconds(30);

// Runs the thread's Qt events (where it has an event loop) and checks `done`
// every few milliseconds until it holds or `timeout` has passed. The last
// answer of `done`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kEventWait);

}  // namespace orbisk::test
