/*
 * Small widgets for the entry editor: button rows, a menu button, painted shapes, a splitter band,
 * a busy wheel and a date field, along with the body of a worker thread. The controls turn clicks
 * and pointer movement into signals and leave the response to whoever connects to them. Setters
 * for pictures and help tags compare with what is already shown and return false when nothing
 * changes. The date field marks, for the length of one base-class call, whether a change comes
 * from typing.
 */
#include "editor/EditEntryWidgets.h"

#include "app/App.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>
#include <QtMath>

namespace {

// Copies of one pixmap share a cache key, so this is cheap, but equal pixels loaded separately
// count as different. Two null pixmaps are the same picture.
bool SamePicture(const QPixmap& a, const QPixmap& b) {
    return a.cacheKey() == b.cacheKey() || (a.isNull() && b.isNull());
}

} // namespace

// ---- EditorSegments ----

EditorSegments::EditorSegments(QWidget* parent, const QList<int>& widths, int height,
                               bool checkable)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    int total = 0;
    for (int i = 0; i < widths.size(); ++i) {
        auto* segment = new QToolButton(this);
        segment->setAutoRaise(true);
        segment->setToolButtonStyle(Qt::ToolButtonIconOnly);
        segment->setCheckable(checkable);
        segment->setFocusPolicy(Qt::NoFocus);
        segment->setFixedSize(widths.at(i), height);
        // The icon is square, 8 less than the shorter side: a 30 by 24 segment gets a 16 by 16
        // icon.
        segment->setIconSize(QSize(qMin(widths.at(i), height) - 8, qMin(widths.at(i), height) - 8));
        connect(segment, &QToolButton::clicked, this, [this, i] { emit Action(i); });
        row->addWidget(segment);
        mSegments.append(segment);
        // Kept in step with mSegments, so one index serves both lists.
        mIcons.append(QPixmap());
        total += widths.at(i);
    }
    setFixedSize(total, height); // fitted to its segments
}

bool EditorSegments::SetIcon(int index, const QPixmap& picture) {
    QToolButton* segment = Segment(index);
    // The null test has to come first, since mIcons.at needs a valid index.
    if (!segment || SamePicture(mIcons.at(index), picture))
        return false;
    mIcons[index] = picture;
    segment->setIcon(QIcon(picture));
    return true;
}

bool EditorSegments::SetHelpTag(int index, const QString& text) {
    QToolButton* segment = Segment(index);
    if (!segment || segment->toolTip() == text)
        return false;
    segment->setToolTip(text);
    return true;
}

QString EditorSegments::HelpTag(int index) const {
    QToolButton* segment = Segment(index);
    return segment ? segment->toolTip() : QString();
}

bool EditorSegments::Selected(int index) const {
    QToolButton* segment = Segment(index);
    return segment && segment->isChecked();
}

// Emits no Action, because setChecked does not raise clicked. On a row built without checkable it
// has no effect.
void EditorSegments::SetSelected(int index, bool selected) {
    if (QToolButton* segment = Segment(index))
        segment->setChecked(selected);
}

void EditorSegments::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit PointerEnter();
}

void EditorSegments::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit PointerExit();
}

// ---- EditorMenuButton ----

EditorMenuButton::EditorMenuButton(QWidget* parent, const QPixmap& picture, const QString& helpTag)
    : QToolButton(parent) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::StrongFocus);
    setIconSize(QSize(16, 16));
    setToolTip(helpTag);
    mMenu = new QMenu(this);
    setMenu(mMenu);
    SetIcon(picture);
}

// The icon test lets the constructor's first call through even for a null picture; as the icon
// then stays null, setting a null picture again also returns true.
bool EditorMenuButton::SetIcon(const QPixmap& picture) {
    if (SamePicture(mPicture, picture) && !icon().isNull())
        return false;
    mPicture = picture;
    setIcon(QIcon(picture));
    return true;
}

void EditorMenuButton::enterEvent(QEnterEvent* event) {
    QToolButton::enterEvent(event);
    emit PointerEnter();
}

void EditorMenuButton::leaveEvent(QEvent* event) {
    QToolButton::leaveEvent(event);
    emit PointerExit();
}

// ---- EditorLine ----

EditorLine::EditorLine(QWidget* parent, const QColor& fill) : QWidget(parent), mFill(fill) {
    // Clicks on the line reach the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EditorLine::SetBorder(int width, const QColor& topLeft, const QColor& bottomRight) {
    mBorder = width;
    mTopLeft = topLeft;
    mBottomRight = bottomRight;
    update();
}

void EditorLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), mFill);
    if (mBorder > 0 && width() > 2 * mBorder && height() > 2 * mBorder) {
        painter.fillRect(0, 0, width(), mBorder, mTopLeft);
        painter.fillRect(0, 0, mBorder, height(), mTopLeft);
        painter.fillRect(0, height() - mBorder, width(), mBorder, mBottomRight);
        painter.fillRect(width() - mBorder, 0, mBorder, height(), mBottomRight);
    }
}

// ---- EditorRoundRect ----

EditorRoundRect::EditorRoundRect(QWidget* parent, const QColor& border, const QColor& fill,
                                 int oval)
    : QWidget(parent), mBorder(border), mFill(fill), mOval(oval) {}

void EditorRoundRect::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(mBorder, 1));
    painter.setBrush(mFill);
    const qreal radius = mOval / 2.0;
    // The half-pixel inset centres the 1-wide pen on whole pixels and keeps it inside the widget.
    // mOval is the corner's diameter, so 16 gives a radius of 8.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// ---- EditorSplitterBand ----

EditorSplitterBand::EditorSplitterBand(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves arrive only while a button is down and Moved would not be emitted
    // for plain hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void EditorSplitterBand::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit Pressed(event->position().toPoint());
}

void EditorSplitterBand::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (event->buttons() & Qt::LeftButton)
        emit Dragged(event->position().toPoint());
    else
        emit Moved(event->position().toPoint());
}

// Qt sends the second press of a double click here instead of to mousePressEvent, so listeners get
// Pressed once, then DoubleClicked.
void EditorSplitterBand::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    emit DoubleClicked(event->position().toPoint());
}

void EditorSplitterBand::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit Entered();
}

void EditorSplitterBand::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit Exited();
}

// ---- EditorBusyWheel ----

EditorBusyWheel::EditorBusyWheel(QWidget* parent) : QWidget(parent) {
    setFixedSize(32, 32);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    mSpin = new QTimer(this);
    mSpin->setInterval(80);
    connect(mSpin, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one turn in just under a second.
        mStep = (mStep + 1) % 12;
        update();
    });
}

void EditorBusyWheel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        // Steps since the spoke was the leading one; adding 12 keeps it from going negative. At
        // mStep 2, spoke 2 has age 0 and is opaque, spoke 1 has age 1, and spoke 3 has age 11 and
        // is faintest at 2/13.
        const int age = (mStep - i + 12) % 12;
        QColor spoke(0x50, 0x50, 0x50);
        spoke.setAlphaF(1.0 - age / 13.0);
        painter.setPen(QPen(spoke, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(i * 30.0);
        painter.drawLine(QPointF(0, -7), QPointF(0, -13));
        painter.restore();
    }
}

void EditorBusyWheel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer runs only between show and hide, so a hidden wheel costs no repaints.
    mSpin->start();
}

void EditorBusyWheel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    mSpin->stop();
}

// ---- EditorThread ----

void EditorThread::run() {
    if (Body)
        RunGuarded(Body);
}

namespace {

bool IsFieldEditKey(const QKeyEvent* key) {
    for (const QKeySequence::StandardKey standard :
         {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
          QKeySequence::Undo, QKeySequence::Redo})
        if (key->matches(standard))
            return true;
    return false;
}

} // namespace

bool EditorDateField::event(QEvent* event) {
    // Accepting the override makes Qt deliver the key to this field as an ordinary key press
    // instead of firing a menu shortcut with the same keys.
    if (event->type() == QEvent::ShortcutOverride &&
        IsFieldEditKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void EditorDateField::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    // Text-change handlers run inside the base call, so they can see mTyping; the rollback
    // restores it afterwards. A paste counts as not typed.
    const QScopedValueRollback<bool> typing(mTyping, !event->matches(QKeySequence::Paste));
    QLineEdit::keyPressEvent(event);
}

void EditorDateField::inputMethodEvent(QInputMethodEvent* event) {
    // A commit of at most one UTF-16 unit counts as typing, including an empty one while text is
    // still being composed; a commit of "12" does not.
    const QScopedValueRollback<bool> typing(mTyping, event->commitString().size() <= 1);
    QLineEdit::inputMethodEvent(event);
}
