// The parts of the process-wide state that a Qt application holds.
#include "tests/support/main/process_state_watch.h"
#include "tests/support/main/state/state_text.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QLoggingCategory>
#include <QPalette>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QStyle>
#include <QThreadPool>

namespace orbisk::test {
namespace {

// StateText quotes each name, so an empty name shows as "" and stays apart from an item Changes
// reports as unset.
StateReading Names() {
    return {{"application name", StateText(QCoreApplication::applicationName())},
            {"application version", StateText(QCoreApplication::applicationVersion())},
            {"organisation name", StateText(QCoreApplication::organizationName())},
            {"organisation domain", StateText(QCoreApplication::organizationDomain())},
            {"display name", StateText(QGuiApplication::applicationDisplayName())},
            {"desktop file name", StateText(QGuiApplication::desktopFileName())}};
}

StateReading Settings() {
    // Without an override cursor the item reads "none". Otherwise it is the cursor shape's enum
    // value as a number.
    QString overrideCursor = QStringLiteral("none");
    if (const QCursor* cursor = QGuiApplication::overrideCursor()) {
        overrideCursor = QString::number(int(cursor->shape()));
    }
    // The window icon is compared through its cache key rather than its pixels; a null icon reads
    // "none".
    const QIcon icon = QGuiApplication::windowIcon();
    // Every setting becomes plain text so that Changes compares strings. The thread pool's size
    // and expiry share one item, so a change to either shows.
    return {
        {"default locale", QLocale().name().toStdString()},
        {"standard paths' test mode", QStandardPaths::isTestModeEnabled() ? "on" : "off"},
        {"font", QApplication::font().toString().toStdString()},
        {"style", QApplication::style() ? QApplication::style()->name().toStdString() : "none"},
        {"layout direction",
         QGuiApplication::layoutDirection() == Qt::RightToLeft ? "right to left" : "left to right"},
        {"quit on last window closed", QGuiApplication::quitOnLastWindowClosed() ? "yes" : "no"},
        {"override cursor", overrideCursor.toStdString()},
        {"window icon", icon.isNull() ? "none" : std::to_string(icon.cacheKey())},
        // A translator installed turns Qt's own words.
        {"Qt's \"Cancel\"", StateText(QCoreApplication::translate("QPlatformTheme", "Cancel"))},
        {"image allocation limit", std::to_string(QImageReader::allocationLimit()) + " MB"},
        {"pixmap cache limit", std::to_string(QPixmapCache::cacheLimit()) + " kB"},
        {"thread pool", std::to_string(QThreadPool::globalInstance()->maxThreadCount()) +
                            " threads, expiry " +
                            std::to_string(QThreadPool::globalInstance()->expiryTimeout())},
    };
}

StateReading Palette() {
    const QPalette palette = QApplication::palette();
    StateReading colours;
    // Only these ten roles are read, each in the palette's current colour group, which is what
    // QPalette::color(role) uses.
    const std::pair<QPalette::ColorRole, const char*> roles[] = {
        {QPalette::Window, "window"},
        {QPalette::WindowText, "window text"},
        {QPalette::Base, "base"},
        {QPalette::Text, "text"},
        {QPalette::Button, "button"},
        {QPalette::ButtonText, "button text"},
        {QPalette::Highlight, "highlight"},
        {QPalette::HighlightedText, "highlighted text"},
        {QPalette::ToolTipBase, "tool tip"},
        {QPalette::Link, "link"},
    };
    for (const auto& [role, name] : roles) {
        // HexArgb keeps the alpha channel, so a change in transparency alone still shows.
        colours[name] = palette.color(role).name(QColor::HexArgb).toStdString();
    }
    return colours;
}

// Neither has a getter: each is read by putting the default in and the
// reading back at once.
StateReading Logging() {
    const QtMessageHandler handler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(handler);
    const QLoggingCategory::CategoryFilter filter = QLoggingCategory::installFilter(nullptr);
    QLoggingCategory::installFilter(filter);
    // Handler and filter are shown by address, "none" when null. The default category is shown by
    // its enabled levels.
    return {{"message handler", StateAddress(reinterpret_cast<const void*>(handler))},
            {"category filter", StateAddress(reinterpret_cast<const void*>(filter))},
            {"default category", StateLevels(*QLoggingCategory::defaultCategory())}};
}

}  // namespace

// The Qt test main calls this after its QApplication exists, since these readers query the
// application's objects. They register after the static parts, so they are read after them.
void WatchQtApplicationState() {
    WatchProcessState("Qt application", Names);
    WatchProcessState("Qt", Settings);
    WatchProcessState("Qt palette", Palette);
    WatchProcessState("Qt logging", Logging);
}

}  // namespace orbisk::test
