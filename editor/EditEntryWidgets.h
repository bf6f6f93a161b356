#pragma once

#include <QColor>
#include <QLineEdit>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QThread>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QTimer;

// The small control kinds of the entry editor. Each one only carries state and
// reports what the pointer does; the editor decides what that means.

// A row of icon-only, momentary buttons (segments) that reports the index of
// the clicked one. A segment keeps its picture and help tag until they are set
// to another value; setting the same value again changes nothing on screen.
class EditorSegments : public QWidget {
    Q_OBJECT
public:
    // widths: one entry per segment. checkable: the single segment keeps a
    // selected state that a click toggles (the HTML-view button).
    EditorSegments(QWidget* parent, const QList<int>& widths, int height, bool checkable = false);

    int Count() const { return mSegments.size(); }
    QToolButton* Segment(int index) const { return mSegments.value(index); }
    // Picture and help tag of one segment. Setters return true when the value
    // really changed.
    bool SetIcon(int index, const QPixmap& picture);
    QPixmap Icon(int index) const { return mIcons.value(index); }
    bool SetHelpTag(int index, const QString& text);
    QString HelpTag(int index) const;
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);

signals:
    void Action(int index);
    void PointerEnter();
    void PointerExit();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QList<QToolButton*> mSegments;
    QList<QPixmap> mIcons;
};

// An icon-only button whose menu drops down at once when pressed. Its rows are
// added by whoever fills the menu.
class EditorMenuButton : public QToolButton {
    Q_OBJECT
public:
    EditorMenuButton(QWidget* parent, const QPixmap& picture, const QString& helpTag);
    QMenu* RowMenu() const { return mMenu; }
    bool SetIcon(const QPixmap& picture);
    QPixmap Picture() const { return mPicture; }

signals:
    void PointerEnter();
    void PointerExit();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QMenu* mMenu = nullptr;
    QPixmap mPicture;
};

// A filled rectangle: the lines and separators of the window. With a border
// width, the top and left edges take the first border colour and the bottom
// and right edges the second.
class EditorLine : public QWidget {
    Q_OBJECT
public:
    EditorLine(QWidget* parent, const QColor& fill);
    void SetBorder(int width, const QColor& topLeft, const QColor& bottomRight);
    QColor Fill() const { return mFill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor mFill;
    int mBorder = 0;
    QColor mTopLeft, mBottomRight;
};

// The rounded frame behind the date and time fields.
class EditorRoundRect : public QWidget {
    Q_OBJECT
public:
    EditorRoundRect(QWidget* parent, const QColor& border, const QColor& fill, int oval);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor mBorder, mFill;
    int mOval;
};

// A transparent grab band of a splitter. It reports presses, drags (the
// pointer moving with a button down), double-clicks, entering, leaving and
// moves, in its own coordinates.
class EditorSplitterBand : public QWidget {
    Q_OBJECT
public:
    explicit EditorSplitterBand(QWidget* parent);

signals:
    void Pressed(QPoint at);
    void Dragged(QPoint at);
    void DoubleClicked(QPoint at);
    void Moved(QPoint at);
    void Entered();
    void Exited();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A 32 x 32 busy indicator: spins while it is visible.
// A date or time field of the toolbar. It takes the standard editing keys
// itself (Select All, Copy, Cut, Paste, Undo, Redo): they act on its text
// and never reach the window's menu shortcuts, which work on the text areas.
class EditorDateField : public QLineEdit {
    Q_OBJECT
public:
    explicit EditorDateField(QWidget* parent) : QLineEdit(parent) {}
    // Whether the change under way is a key of the writer's own, which types
    // or removes what it does: true only while such a key is handled. A
    // paste (by its key too), a drop or a text set by the program brings its
    // text whole.
    bool Typing() const { return mTyping; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // An input method's text of one character is a key as well.
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool mTyping = false;
};

class EditorBusyWheel : public QWidget {
    Q_OBJECT
public:
    explicit EditorBusyWheel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* mSpin = nullptr;
    int mStep = 0;
};

// The editor's worker thread: runs its body once per start. An exception that
// leaves the body goes to the application's handler of unhandled errors.
class EditorThread : public QThread {
    Q_OBJECT
public:
    explicit EditorThread(QObject* parent) : QThread(parent) {}
    std::function<void()> Body;

protected:
    void run() override;
};
