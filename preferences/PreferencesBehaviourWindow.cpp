// The settings window's own operations: choosing a panel and sizing the window
// for it, the window state file, marking changes, the upload-path rule editor,
// and filling and saving the settings through the settings store.

#include "app/App.h"
#include "app/AppSettingsHost.h"
#include "app/ServerErrorBox.h"
#include "platform/WindowPlacement.h"
#include "preferences/Preferences.h"
#include "preferences/PreferencesPrompts.h"
#include "preferences/RuleEditor.h"
#include "preferences/WindowState.h"
#include "settings/FileHelpers.h"
#include "settings/SettingsStore.h"
#include "texts/AppTexts.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// The class keyword is needed in the body because the function App() hides the type of the same
// name. With no App object the height is 300, the same as PanelHeight's default.
int GeneralHeight() {
    class App* app = App();
    return app ? app->PreferencesHeight : 300;
}

constexpr int kHeightAnimationMs = 180;

} // namespace

// The runner is a function-local static, empty until somebody assigns it through the returned
// reference. While it is set, AddPath calls it instead of opening the editor as a modal dialog.
std::function<void(PathEditor& editor)>& Preferences::RuleEditorRunner() {
    static std::function<void(PathEditor&)> runner;
    return runner;
}

// Panels without a case of their own, such as Paths and Upload, get the default of 300.
int Preferences::PanelHeight(int panel) {
    switch (panel) {
    case kPanelGeneral:
        return GeneralHeight();
    case kPanelBlogs:
        return 200;
    case kPanelCapture:
        return 265;
    case kPanelPDF:
        return 230;
    case kPanelImages:
        return 300;
    case kPanelEntry:
        return 310;
    default:
        return 300;
    }
}

// The animation object is made on first use and then reused; each value it reports goes to
// SetContentHeight.
void Preferences::AnimateContentHeight(int height) {
    if (!mHeightAnimation) {
        mHeightAnimation = new QVariantAnimation(this);
        mHeightAnimation->setDuration(kHeightAnimationMs);
        mHeightAnimation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(mHeightAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { SetContentHeight(value.toInt()); });
    }
    // Stop before reading the height, so the new run starts where the old one got to. Halfway from
    // 300 to 200, a request for 265 runs from 250 to 265.
    mHeightAnimation->stop();
    const int from = ContentArea()->height();
    if (from == height) {
        SetContentHeight(height);
        return;
    }
    // Only the height changes: the window keeps its left and top edges and its width.
    mHeightAnimation->setStartValue(from);
    mHeightAnimation->setEndValue(height);
    mHeightAnimation->start();
}

// A running animation must be stopped first, or its next value would overwrite the height set
// here.
void Preferences::SetContentHeightNow(int height) {
    if (mHeightAnimation)
        mHeightAnimation->stop();
    SetContentHeight(height);
}

QString Preferences::TitleForPanel(const QString& panelCaption) {
    return AppTexts::kLabelSettings() + QStringLiteral(" \u2014 ") + panelCaption;
}

void Preferences::ShowPanel(int panel) {
    // The panel's tool button: pressed, and its caption becomes the title.
    if (QAction* button = AppPreferencesToolbar()->Item(WindowState::PanelName(panel))) {
        button->setChecked(true);
        setWindowTitle(TitleForPanel(button->text()));
    }
    // The stack signals a change only when the index really changes. Showing General while it is
    // already current therefore runs no handler, and the direct height call at the end covers that
    // case.
    PreferencesPanel()->setCurrentIndex(panel);
    if (panel == kPanelPaths) {
        SelCheck()->setSingleShot(false);
        SelCheck()->start();
    }
    if (panel == kPanelGeneral)
        SetContentHeightNow(GeneralHeight());
}

// PanelForName gives a negative number for a name it does not know; General is shown then.
void Preferences::SetPanel(const QString& name) {
    const int panel = WindowState::PanelForName(name);
    ShowPanel(panel < 0 ? kPanelGeneral : panel);
}

// ---------------------------------------------------------------------------
// The window state file

void Preferences::SetWindowPrefs() {
    WindowState::State state;
    state.ToolBarVisible = ToolBarVisible;
    const QPoint origin = WindowPlacement::Origin(this);
    state.Left = origin.x();
    state.Top = origin.y();
    state.CurrentPanel = CurrentPanel;
    const QString text = WindowState::Encode(state);
    // Nothing is written when the text equals the last one stored, ignoring case. An empty
    // WindowProps means nothing is remembered yet, so the file is written.
    if (!WindowProps.isEmpty() && WindowProps.compare(text, Qt::CaseInsensitive) == 0)
        return;
    const QString file =
        SettingsStore::GetPreferencesFile(QString::fromLatin1(WindowState::kFileName));
    // A file that cannot be written is said once; the window goes on.
    if (class App* app = App()) {
        // WindowProps changes only after a successful write, so a failed one is tried again on the
        // next call even if the window has not moved.
        if (app->WriteStateFile(file, text))
            WindowProps = text;
        return;
    }
    SettingsStore::WriteToFile(file, text);
    WindowProps = text;
}

// Each stored part is applied only if it could be read, so a partly readable file still restores
// what it holds.
void Preferences::InitPanel() {
    const QString path =
        SettingsStore::GetPreferencesFile(QString::fromLatin1(WindowState::kFileName));
    const WindowState::Loaded loaded = WindowState::Load(path);
    if (!loaded.Exists) {
        ShowPanel(kPanelGeneral);
        return;
    }
    const WindowState::Reading& read = loaded.Read;
    if (read.HasPosition)
        WindowPlacement::Restore(this, QPoint(read.Left, read.Top));
    if (read.HasPanel) {
        CurrentPanel = read.CurrentPanel;
        const int panel = WindowState::PanelForName(CurrentPanel);
        ShowPanel(panel < 0 ? kPanelGeneral : panel);
    }
    if (read.HasToolbar) {
        // The toolbar follows the stored state both ways, so the menu's Show and
        // Hide items always agree with what the window shows.
        AppPreferencesToolbar()->setVisible(read.ToolBarVisible);
        ToolBarVisible = read.ToolBarVisible;
    }
    // Discarding comes last, after the readable values have been applied.
    if (read.Damaged) {
        PreferencesPrompts::Beep();
        WindowState::Discard(path);
    }
    update();
}

// ---------------------------------------------------------------------------
// Changes and saving

void Preferences::ChangeSettings() {
    // Without an App object the window counts as not visible, and the edit does not enable the
    // buttons.
    class App* app = App();
    mChanges.ChangeSettings(app && app->PanelVisible);
    SetSaveButtonsEnabled(mChanges.SaveEnabled());
}

void Preferences::SetSaveButtonsEnabled(bool enabled) {
    for (int i = 0; i < 8; ++i) {
        if (QPushButton* button = SaveButton(i))
            button->setEnabled(enabled);
    }
}

void Preferences::ReadPreferences() {
    class App* app = App();
    if (!app)
        return;
    SettingsStore::ReadPreferencesIntoWindow(*app, *this);
}

// A false result covers a missing App object, a save that was called off and a caught
// SettingsError. Other exceptions pass through to the caller.
bool Preferences::SavePreferences(bool reread) {
    class App* app = App();
    if (!app)
        return false;
    AppSettingsHost host(*app);
    try {
        return SettingsStore::SavePreferences(*app, *this, host, reread);
    } catch (const SettingsStore::SettingsError& error) {
        // Not saved: the window stays as it is, its changes and its Save
        // button with it, and says which file failed and why.
        if (!error.Path.isEmpty())
            app->ReportWriteFailure(this, error, false);
        else
            ShowErrorWithReason(this, QString::fromStdString(error.what()));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Upload-path rules

int Preferences::SelectedRule() const {
    // Returns the first row holding a selected cell, or -1 when nothing is selected.
    QTableWidget* list = Pathsbox();
    for (int row = 0; row < list->rowCount(); ++row) {
        for (int column = 0; column < list->columnCount(); ++column) {
            const QTableWidgetItem* item = list->item(row, column);
            if (item && item->isSelected())
                return row;
        }
    }
    return -1;
}

// A cell without an item reads as empty text.
QString Preferences::RuleCell(int row, int column) const {
    const QTableWidgetItem* item = Pathsbox()->item(row, column);
    return item ? item->text() : QString();
}

// A negative row appends a new rule; any other row replaces the rule there. Nothing changes unless
// the editor closed with OK.
void Preferences::AddPath(int row, const QString& label, const QString& extensions,
                          const QString& path) {
    PathEditor* editor = PathEditor::Instance(this);
    editor->Prepare(label, extensions, path);
    if (RuleEditorRunner())
        RuleEditorRunner()(*editor);
    else
        editor->exec();
    const bool accepted = editor->ButtonPressed == QLatin1String("OK");
    // The texts are copied out before the editor is deleted, because its fields go with it.
    const QStringList cells{editor->LabelField()->text(), editor->ExtensionsField()->text(),
                            editor->PathField()->text()};
    delete editor;
    if (!accepted)
        return;
    QTableWidget* list = Pathsbox();
    // With two rules in the list, -1 becomes row 2 and a line is inserted there, while a passed
    // row of 2 is past the end and is dropped.
    if (row < 0) {
        row = list->rowCount();
        list->insertRow(row);
    } else if (row >= list->rowCount()) {
        return; // the rule is gone: nothing to write
    }
    for (int column = 0; column < 3; ++column) {
        auto* item = new QTableWidgetItem(cells.at(column));
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // The table takes ownership of the new item and deletes the one it replaces.
        list->setItem(row, column, item);
    }
    // Reached only when a rule was written, so a cancelled editor marks no change.
    ChangeSettings();
}
