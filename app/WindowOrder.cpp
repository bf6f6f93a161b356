/*
 * Orders windows by last use: NoteInFront moves a window to the head of a list of weak pointers,
 * and FrontToBack reads that list and then fills in the windows that were not noted.
 */
#include "app/WindowOrder.h"

#include "platform/DesktopScripts.h"

#include <QApplication>

void WindowOrder::NoteInFront(QWidget* window) {
    // Dropping the window's earlier entry before prepending keeps one entry per window.
    mFront.removeIf([window](const QPointer<QWidget>& p) { return !p || p.data() == window; });
    mFront.prepend(window);
}

QList<QWidget*> WindowOrder::FrontToBack() const {
    QList<QWidget*> list;
    for (const QPointer<QWidget>& window : mFront)
        if (window && IsOrdinaryWindow(window) && !list.contains(window.data()))
            list.append(window.data());
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* window : all)
        if (IsOrdinaryWindow(window) && !list.contains(window))
            list.append(window);
    return list;
}

QWidget* TopLevelWindowWithHandle(quintptr handle) {
    if (handle == 0)
        return nullptr;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* window : all)
        if (reinterpret_cast<quintptr>(window) == handle)
            return window;
    return nullptr;
}
