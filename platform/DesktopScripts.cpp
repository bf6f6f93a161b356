/*
 * Raises the program's windows through Qt and asks the desktop to show a file to the user.
 * ActivateMe picks windows with IsOrdinaryWindow and hands the one that gets the focus to
 * BringForward. RevealFile checks the path, tries the D-Bus call, and falls back to opening the
 * containing folder.
 */
#include "platform/DesktopScripts.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>
#include <QWidget>

bool IsOrdinaryWindow(const QWidget* widget) {
    if (!widget || !widget->isWindow() || qobject_cast<const QMenu*>(widget))
        return false;
    switch (widget->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
    case Qt::SplashScreen:
    case Qt::SubWindow:
        return false;
    default:
        return true;
    }
}

void BringForward(QWidget* window) {
    // Only the minimized bit is cleared, so a window that was maximized before comes back
    // maximized.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void ActivateMe() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QWidget* active = QApplication::activeWindow();
    QWidget* first = nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // The active window is skipped here because BringForward raises it after the loop; raised
        // earlier, it could end up below the others.
        if (!window->isVisible() || window == active || !IsOrdinaryWindow(window))
            continue;
        window->raise();
        if (!first)
            first = window;
    }
    if (QWidget* front = active ? active : first)
        BringForward(front);
}

namespace {
bool ShowItemsOverDBus(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks the calling thread for at most 5000 ms. A timeout or a missing service gives an error
    // message instead of a reply, which sends RevealFile to its fallback.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}
} // namespace

bool RevealFile(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute() || !info.exists())
        return false;
    const QString absolute = info.absoluteFilePath();
    if (ShowItemsOverDBus(absolute))
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}
