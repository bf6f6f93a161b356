/*
 * Builds the single floating find and replace window and passes its buttons on to the
 * MarkdownEditing of the active entry editor. Instance reuses the open window or makes one;
 * construction sets up the frame, then the controls and their signals, then fills the fields. Each
 * change of a field is written straight to the application object, which is where a later window
 * reads the texts back. The searching itself is done by MarkdownEditing, looked up anew at each
 * click, so the window keeps no pointer to an editor.
 */
#include "editor/FindWindow.h"

#include "app/App.h"
#include "editor/EditorServices.h"
#include "editor/MarkdownEditing.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace {

// Guarded pointer: it turns null by itself once the window, which deletes itself on close, is
// destroyed. Existing and Instance therefore never hand out a destroyed window.
QPointer<FindWindow>& Current() {
    static QPointer<FindWindow> current;
    return current;
}

} // namespace

FindWindow* FindWindow::Existing() {
    return Current();
}

FindWindow* FindWindow::Instance() {
    if (!Current()) {
        // Centred on the window in front when it opens.
        QWidget* front = QApplication::activeWindow();
        if (!front && App())
            front = App()->ActiveWindow;
        Current() = new FindWindow();
        // Only a new window is placed; an open one stays where the user put it. With a front frame
        // centred at (499, 399) and this window's 420 x 120 rect centred at (209, 59), it moves to
        // (290, 340).
        if (front)
            Current()->move(front->frameGeometry().center() - Current()->rect().center());
    }
    FindWindow* window = Current();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

FindWindow::FindWindow() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    // The word class is needed because the function App hides the class of the same name.
    if (class App* app = App()) {
        app->AddMenuHandler(this, QStringLiteral("FileClose"),
                            std::function<bool()>([this] { return _FileClose_Action(); }));
    }
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, [this] { _FileClose_Action(); });
    // Comes last: it needs the fields to exist and their change signals to be connected, so that a
    // remembered find text also enables the buttons.
    Event_Open();
}

void FindWindow::Layout() {
    setWindowTitle(App::kTitleFindAndREplace());
    setFixedSize(420, 120);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void FindWindow::CreateControls() {
    mFindLabel = new QLabel(App::kLabelFind(), this);
    mFindLabel->setGeometry(20, 15, 60, 20);
    mFindField = new QLineEdit(this);
    mFindField->setGeometry(92, 15, 317, 22);
    mReplaceLabel = new QLabel(App::kLabelReplace(), this);
    mReplaceLabel->setGeometry(20, 49, 60, 20);
    mReplaceField = new QLineEdit(this);
    mReplaceField->setGeometry(92, 49, 317, 22);
    mReplaceAndFindButton = new QPushButton(App::kButtonReplaceAndFind(), this);
    mReplaceAndFindButton->setGeometry(164, 89, 154, 20);
    mFindButton = new QPushButton(App::kButtonFind(), this);
    mFindButton->setGeometry(330, 89, 79, 20);
    mFindButton->setDefault(true);
    mReplaceAllButton = new QPushButton(App::kButtonReplaceAll(), this);
    mReplaceAllButton->setGeometry(30, 89, 121, 20);
    for (QPushButton* b : {mReplaceAndFindButton, mFindButton, mReplaceAllButton})
        b->setEnabled(false);
    setTabOrder(mFindField, mReplaceField);
    setTabOrder(mReplaceField, mReplaceAndFindButton);
    setTabOrder(mReplaceAndFindButton, mFindButton);
    setTabOrder(mFindButton, mReplaceAllButton);

    connect(mFindField, &QLineEdit::textChanged, this, [this] { FindField_TextChange(); });
    connect(mReplaceField, &QLineEdit::textChanged, this, [this] { ReplaceField_TextChange(); });
    connect(mFindButton, &QPushButton::clicked, this, [this] { FindButton_Action(); });
    connect(mReplaceAndFindButton, &QPushButton::clicked, this,
            [this] { ReplaceAndFindButton_Action(); });
    connect(mReplaceAllButton, &QPushButton::clicked, this, [this] { ReplaceAllButton_Action(); });
    // Return in either field presses the default button.
    for (QLineEdit* field : {mFindField, mReplaceField})
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (mFindButton->isEnabled())
                mFindButton->click();
        });
}

void FindWindow::Event_Open() {
    if (class App* app = App()) {
        // setText on either field runs its change handler, which writes the same text back to the
        // application.
        const QString replace = app->ReplaceString;
        mFindField->setText(app->FindString);
        mReplaceField->setText(replace);
    }
}

void FindWindow::FindField_TextChange() {
    if (class App* app = App())
        app->FindString = mFindField->text();
    // Clearing the field does not disable the buttons again, so the actions can be called with an
    // empty find text.
    if (!mFindField->text().isEmpty()) {
        for (QPushButton* b : {mReplaceAndFindButton, mFindButton, mReplaceAllButton})
            b->setEnabled(true);
    }
}

void FindWindow::ReplaceField_TextChange() {
    if (class App* app = App())
        app->ReplaceString = mReplaceField->text();
}

MarkdownEditing* FindWindow::Target() {
    class App* app = App();
    MarkdownEditing* editing = app ? MarkdownEditing::For(app->GetActiveDoc()) : nullptr;
    if (!editing) {
        if (const auto& beep = EditorServices::Get().Beep)
            beep();
    }
    return editing;
}

void FindWindow::FindButton_Action() {
    if (MarkdownEditing* editing = Target())
        editing->SearchForward(mFindField->text());
}

void FindWindow::ReplaceAndFindButton_Action() {
    if (MarkdownEditing* editing = Target())
        editing->ReplaceAndFind(mFindField->text(), mReplaceField->text());
}

void FindWindow::ReplaceAllButton_Action() {
    if (MarkdownEditing* editing = Target())
        editing->ReplaceAll(mFindField->text(), mReplaceField->text());
}

bool FindWindow::_FileClose_Action() {
    // With WA_DeleteOnClose the window is deleted later from the event loop, not inside close, so
    // this method can still return to the shortcut or menu handler that called it.
    close();
    return true;
}

void FindWindow::keyPressEvent(QKeyEvent* event) {
    // No button answers Escape.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QWidget::keyPressEvent(event);
}
