// The entry editor's status controls: the status menu button with its
// placeholder, and File > Status. Every one of them shows the same status on
// both buttons and hands the status word to StatusChange. Folding and
// unfolding on hover is the toolbar's, shared with the other menu buttons
// (EditEntry.cpp).

#include "editor/EditEntry.h"

#include "app/App.h"
#include "editor/EditEntryWidgets.h"
#include "texts/Pictures.h"

#include <QMenu>

namespace {

struct StatusRow {
    const char* Word;
    QString (*Label)(const QString&);
    QPixmap (*Picture)();
};

// Draft 0, Publish 1, Future 2, wherever a status is chosen by position.
const StatusRow kRows[] = {{"Draft", &AppTexts::kStatusDraft, &DraftIcon},
                           {"Publish", &AppTexts::kStatusPublish, &PublishingIcon},
                           {"Future", &AppTexts::kStatusFuture, &FutureIcon}};

QString Label(int row) {
    return kRows[row].Label(QString());
}

// The row a label names; a label that names neither Future nor Publish counts
// as Draft.
int RowOfLabel(const QString& label) {
    if (label.compare(Label(2), Qt::CaseInsensitive) == 0)
        return 2;
    if (label.compare(Label(1), Qt::CaseInsensitive) == 0)
        return 1;
    return 0;
}

int CurrentRow(const EditorMenuButton* button) {
    return RowOfLabel(button->property("SelectedRowText").toString());
}

} // namespace

void EditEntry::ConnectStatusControls() {
    StatusBevelButton_Open();
    connect(mStatusBevelButton, &EditorMenuButton::PointerEnter, this,
            &EditEntry::StatusBevelButton_PointerEnter);
    connect(mStatusBevelButton, &EditorMenuButton::PointerExit, this,
            &EditEntry::StatusBevelButton_PointerExit);
    connect(mStatusOffButton, &EditorSegments::Action, this,
            [this](int) { StatusOffButton_Action(); });
}

void EditEntry::StatusBevelButton_Open() {
    QMenu* menu = mStatusBevelButton->RowMenu();
    menu->clear();
    for (int row = 0; row < 3; ++row)
        connect(menu->addAction(Label(row)), &QAction::triggered, this,
                [this, row] { StatusBevelButton_Action(row); });
    if (!mStatusBevelButton->property("MenuValue").isValid()) {
        mStatusBevelButton->setProperty("MenuValue", 0);
        mStatusBevelButton->setProperty("SelectedRowText", Label(0));
    }
}

QString EditEntry::StatusOfRow() const {
    return QString::fromLatin1(kRows[CurrentRow(mStatusBevelButton)].Word);
}

void EditEntry::SetStatusRow(int row) {
    row = std::clamp(row, 0, 2);
    mStatusBevelButton->setProperty("MenuValue", row);
    mStatusBevelButton->setProperty("SelectedRowText", Label(row));
    mStatusBevelButton->SetIcon(kRows[row].Picture());
    mStatusOffButton->SetIcon(0, kRows[row].Picture());
}

void EditEntry::StatusBevelButton_Action(int row) {
    mStatusBevelButton->setProperty("MenuValue", row);
    mStatusBevelButton->setProperty("SelectedRowText", Label(std::clamp(row, 0, 2)));
    const int shown = CurrentRow(mStatusBevelButton);
    mStatusBevelButton->SetIcon(kRows[shown].Picture());
    mStatusOffButton->SetIcon(0, kRows[shown].Picture());
    StatusChange(StatusOfRow());
    mStatusBevelButton->setVisible(true);
    mStatusLine->hide();
    mStatusOffButton->show();
}

void EditEntry::StatusBevelButton_PointerEnter() {
    if (ActivateThis)
        mStatusBevelButton->SetIcon(kRows[CurrentRow(mStatusBevelButton)].Picture());
}

void EditEntry::StatusBevelButton_PointerExit() {
    // The toolbar folds the button (unless its menu is open); both pictures
    // show the chosen row again.
    const int row = CurrentRow(mStatusBevelButton);
    mStatusBevelButton->SetIcon(kRows[row].Picture());
    mStatusOffButton->SetIcon(0, kRows[row].Picture());
}

bool EditEntry::_FileStatusDraft_Action() {
    SetStatusRow(0);
    StatusChange(QStringLiteral("Draft"));
    return true;
}

bool EditEntry::_FileStatusPublish_Action() {
    SetStatusRow(1);
    StatusChange(QStringLiteral("Publish"));
    return true;
}

bool EditEntry::_FileStatusFuture_Action() {
    SetStatusRow(2);
    StatusChange(QStringLiteral("Future"));
    return true;
}
