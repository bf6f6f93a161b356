#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// The front-to-back order of the application's windows. Qt knows its
// top-level windows but not which came forward last, so the order is noted as
// windows are shown or activated.
class WindowOrder {
public:
    // The window came to the front (shown or activated). Windows that are
    // gone are forgotten here.
    void NoteInFront(QWidget* window);
    // The ordinary top-level windows (IsOrdinaryWindow), each once: those
    // noted, last noted first, then the others in Qt's order. Hidden windows
    // are included; windows that are gone are not.
    QList<QWidget*> FrontToBack() const;

private:
    QList<QPointer<QWidget>> mFront;
};

// The top-level window whose handle (its address as a number) is handle, or
// null; a stale handle is compared, never dereferenced.
QWidget* TopLevelWindowWithHandle(quintptr handle);
