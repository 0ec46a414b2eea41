/*
 * Tests that a window destroy watch, installed as a native event filter, calls its handler only
 * for an xcb destroy notification of the window its getter returns. Each case builds an
 * xcb_destroy_notify_event_t and hands it to the application's event dispatcher, as the xcb
 * platform would. It then checks the handler count and that the filter does not swallow the event.
 * The fixture base creates a QCoreApplication first, so that a dispatcher exists for the filters.
 * A second test checks that a destroyed watch no longer reacts.
 */
#include "platform/window_destroy_watch.h"

#include "tests/support/case_name.h"
#include "tests/support/locale_guard.h"

#include <gtest/gtest.h>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <xcb/xproto.h>

namespace orbisk::platform {
namespace {

constexpr quintptr kWatched = 0x200010;

struct EventCase {
    const char* name;
    QByteArray eventType;
    uint8_t responseType;
    quintptr window;  // the destroyed window
    // The id the watch's getter returns. It is 0 in the not_yet_a_window case.
    quintptr watched;
    // How many times the handler should run.
    int told;
};

// The application whose event dispatcher hands native events to the filters.
class WithApplication {
  protected:
    // The first application of the process takes the environment's locale.
    test::CLocaleGuard locale_;
    int argc_ = 1;
    // A writable program name, since QCoreApplication takes char**. Members are built in
    // declaration order, so argc_ and argv_ exist before app_ and outlive it.
    char name_[8] = "tests";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_{argc_, argv_};
};

class WindowDestroyWatchTest : public WithApplication, public testing::TestWithParam<EventCase> {};

TEST_P(WindowDestroyWatchTest, TellsOnlyTheWatchedWindowsDestruction) {
    const EventCase& c = GetParam();
    int told = 0;
    WindowDestroyWatch watch([&] { return c.watched; }, [&] { ++told; });
    xcb_destroy_notify_event_t event{};
    event.response_type = c.responseType;
    event.event = static_cast<xcb_window_t>(c.window);
    event.window = static_cast<xcb_window_t>(c.window);
    qintptr result = 0;
    // As the xcb platform hands each event to the application's filters.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    // The filter must return false, so Qt and other filters still see the event.
    EXPECT_FALSE(dispatcher->filterNativeEvent(c.eventType, &event, &result));
    EXPECT_EQ(told, c.told);
}

// sent_by_a_client sets the top bit of response_type, which xcb uses to mark events sent by
// another client, and the event must still count. An unmap, another window, a watched id of 0 or a
// non-xcb event type must not count.
INSTANTIATE_TEST_SUITE_P(
    Events, WindowDestroyWatchTest,
    testing::Values(
        EventCase{"destroyed", "xcb_generic_event_t", XCB_DESTROY_NOTIFY, kWatched, kWatched, 1},
        EventCase{"sent_by_a_client", "xcb_generic_event_t", XCB_DESTROY_NOTIFY | 0x80, kWatched,
                  kWatched, 1},
        EventCase{"another_window", "xcb_generic_event_t", XCB_DESTROY_NOTIFY, kWatched + 1,
                  kWatched, 0},
        EventCase{"unmapped_only", "xcb_generic_event_t", XCB_UNMAP_NOTIFY, kWatched, kWatched, 0},
        EventCase{"not_yet_a_window", "xcb_generic_event_t", XCB_DESTROY_NOTIFY, 0, 0, 0},
        EventCase{"another_window_system", "windows_generic_MSG", XCB_DESTROY_NOTIFY, kWatched,
                  kWatched, 0}),
    [](const auto& info) { return test::CaseName(info.param.name); });

class WindowDestroyWatchLife : public WithApplication, public testing::Test {};

TEST_F(WindowDestroyWatchLife, LeavesTheFiltersWhenItGoes) {
    int told = 0;
    {
        WindowDestroyWatch watch([] { return kWatched; }, [&] { ++told; });
    }
    xcb_destroy_notify_event_t event{};
    event.response_type = XCB_DESTROY_NOTIFY;
    event.window = kWatched;
    qintptr result = 0;
    // The watch has already ended, so a matching event must reach no handler.
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
    EXPECT_EQ(told, 0);
}

}  // namespace
}  // namespace orbisk::platform
