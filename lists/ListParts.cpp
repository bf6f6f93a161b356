/*
 * Builds and updates the widgets of a list window: a tree widget with striped rows and a
 * replaceable drag, flat tool buttons and a busy indicator. The indicator is a child of the list's
 * viewport and has no layout, so ShowBusy places it again through CentreWheel at each change of
 * state.
 */
#include "lists/ListParts.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>

namespace ListParts {

StripedList::StripedList(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setUniformRowHeights(true);
}

void StripedList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    // Painted before the base class draws, so the row's selection and text lie on top of the
    // stripe.
    if (index.row() % 2 == 0)
        painter->fillRect(option.rect, QColor(243, 246, 250));
    QTreeWidget::drawRow(painter, option, index);
}

void StripedList::startDrag(Qt::DropActions) {
    // Without a DragStarter no drag begins, as the base class isn't called.
    if (DragStarter)
        DragStarter();
}

QToolButton* ToolButton(QWidget* parent, const QIcon& icon, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFixedSize(28, 24);
    return button;
}

QProgressBar* BusyWheel(QTreeWidget* list) {
    auto* wheel = new QProgressBar(list->viewport());
    // Equal bounds of 0 make Qt show an endless busy animation.
    wheel->setRange(0, 0);
    wheel->setFixedSize(64, 12);
    wheel->setTextVisible(false);
    wheel->hide();
    return wheel;
}

void CentreWheel(QProgressBar* wheel, QTreeWidget* list) {
    if (wheel && list)
        wheel->move((list->viewport()->width() - wheel->width()) / 2,
                    (list->viewport()->height() - wheel->height()) / 2);
}

// CentreWheel accepts null pointers, but wheel and position must exist here.
void ShowBusy(QProgressBar* wheel, QTreeWidget* list, QLabel* position, bool busy) {
    CentreWheel(wheel, list);
    wheel->setVisible(busy);
    QPalette palette = position->palette();
    palette.setColor(QPalette::WindowText, busy ? QColor(127, 127, 127) : QColor(66, 66, 66));
    position->setPalette(palette);
}

} // namespace ListParts
