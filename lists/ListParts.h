#pragma once

#include <QTreeWidget>

#include <functional>

class QIcon;
class QLabel;
class QProgressBar;
class QToolButton;

// The pieces the two list windows (entries and image assets) share: the
// striped list whose drag goes through its window, the small toolbar buttons,
// the busy wheel centred over the list and the position label's two greys.
namespace ListParts {

// Rows striped by their index (even rows RGB 243, 246, 250); a drag of rows
// calls DragStarter instead of Qt's own drag.
class StripedList : public QTreeWidget {
public:
    explicit StripedList(QWidget* parent);
    std::function<void()> DragStarter;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void startDrag(Qt::DropActions) override;
};

// A 28 x 24 flat button with its icon and tool tip.
QToolButton* ToolButton(QWidget* parent, const QIcon& icon, const QString& tip);

// The busy wheel: an endless bar inside the list's viewport, hidden at first.
QProgressBar* BusyWheel(QTreeWidget* list);
void CentreWheel(QProgressBar* wheel, QTreeWidget* list);
// Shows or hides the wheel, centred, and greys the position label while busy.
void ShowBusy(QProgressBar* wheel, QTreeWidget* list, QLabel* position, bool busy);

} // namespace ListParts
