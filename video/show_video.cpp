/*
 * Checks whether a preview window can be made on the calling thread and formats the failure text.
 * It routes that text to a replaceable handler guarded by a mutex, and falls back to the log when
 * none is set.
 */
#include "video/show_video.h"

#include "video/log_categories.h"

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <QtDebug>

#include <mutex>
#include <utility>

namespace orbisk {
namespace {

std::mutex handlerLock;
PreviewMessageHandler& Handler() {
    static PreviewMessageHandler handler;
    return handler;
}

}  // namespace

QObject* WindowObject(QWidget* window) { return window; }

int PreviewCreationError() {
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        return kPreviewNoGuiApplication;
    }
    // Returns 0 on the application's thread and kPreviewNotGuiThread on any other; an application
    // that is missing or not a QApplication gives kPreviewNoGuiApplication.
    return QThread::currentThread() == app->thread() ? 0 : kPreviewNotGuiThread;
}

QString PreviewCreationFailedText(int error) {
    return QString::fromUtf8("创建视频预览窗口失败，错误码：%1").arg(error);
}

PreviewMessageHandler SetPreviewMessageHandler(PreviewMessageHandler handler) {
    std::lock_guard lock(handlerLock);
    // Installs the new handler and returns the old one in one locked step.
    return std::exchange(Handler(), std::move(handler));
}

void ShowPreviewMessage(const QString& text) {
    PreviewMessageHandler handler;
    {
        std::lock_guard lock(handlerLock);
        // The handler is copied, then called outside the lock, so a handler that calls
        // SetPreviewMessageHandler does not deadlock.
        handler = Handler();
    }
    if (handler) {
        handler(text);
        return;
    }
    // No window has taken the messages: the log keeps them.
    qCWarning(lcVideo).noquote() << text;
}

}  // namespace orbisk
