/*
 * Builds and runs the small dialog that edits one upload-path rule. Prepare fills the fields, each
 * text change re-evaluates the OK button, and the OK handler makes the last check on the
 * extensions before closing. The outcome is left in ButtonPressed and in the dialog's result code,
 * while the edited texts stay in the fields for the caller to read. One shared pointer tracks the
 * current editor, so callers can reach it without keeping it themselves.
 */
#include "preferences/RuleEditor.h"

#include "app/App.h"
#include "texts/AppTexts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, int top) {
    auto* label = new QLabel(text, parent);
    // The right-aligned label ends at -4 + 144 = 140, which leaves 6 pixels before the fields at
    // 146. Changing one of these numbers means checking the other.
    label->setGeometry(-4, top, 144, 20);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* MakeField(QWidget* parent, int top) {
    auto* field = new QLineEdit(parent);
    field->setGeometry(146, top, 295, 22);
    return field;
}

// Read-only rather than disabled, so the text can still be selected and copied; the grey colour
// shows that it cannot be edited.
void MakeFixed(QLineEdit* field) {
    field->setFrame(false);
    field->setReadOnly(true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, QColor(126, 126, 126));
    field->setPalette(palette);
}

} // namespace

// A QPointer goes back to null by itself when the dialog is destroyed, so Instance then makes a
// new one instead of returning a dead pointer.
QPointer<PathEditor>& PathEditor::Current() {
    static QPointer<PathEditor> current;
    return current;
}

PathEditor::PathEditor(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("PathEditor"));
    // A window-modal dialog needs a parent to block; without one the whole application is blocked
    // instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setWindowFlags((windowFlags() | Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                   ~(Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                     Qt::WindowContextHelpButtonHint));
    setFixedSize(460, 154);

    mLabelLabel = MakeLabel(this, AppTexts::kPathEditorLabel(), 20);
    mLabelField = MakeField(this, 20);
    mExtensionsLabel = MakeLabel(this, AppTexts::kListPathEditorExtensions(), 52);
    mExtensionsField = MakeField(this, 52);
    mPathLabel = MakeLabel(this, AppTexts::kListPathEditorPath(), 84);
    mPathField = MakeField(this, 84);

    mOKButton = new QPushButton(QStringLiteral("OK"), this);
    mOKButton->setGeometry(356, 120, 84, 20);
    mOKButton->setDefault(true);
    mOKButton->setAutoDefault(true);
    mCancelButton = new QPushButton(AppTexts::kButtonCancel(), this);
    mCancelButton->setGeometry(260, 120, 84, 20);
    mCancelButton->setAutoDefault(false);

    setTabOrder(mLabelField, mExtensionsField);
    setTabOrder(mExtensionsField, mPathField);
    setTabOrder(mPathField, mOKButton);
    setTabOrder(mOKButton, mCancelButton);

    connect(mLabelField, &QLineEdit::textChanged, this,
            Guarded([this] { LabelField_TextChange(); }));
    connect(mExtensionsField, &QLineEdit::textChanged, this,
            Guarded([this] { ExtensionsField_TextChange(); }));
    connect(mPathField, &QLineEdit::textChanged, this, Guarded([this] { PathField_TextChange(); }));
    connect(mOKButton, &QPushButton::clicked, this, Guarded([this] { OKButton_Action(); }));
    connect(mCancelButton, &QPushButton::clicked, this, Guarded([this] { CancelButton_Action(); }));

    // The constructor registers the editor, which is why Instance can drop the result of new. An
    // editor constructed directly becomes the current one too.
    Current() = this;
}

PathEditor::~PathEditor() = default;

// The parent matters just when a new editor is made; an open one is returned with the parent it
// already has.
PathEditor* PathEditor::Instance(QWidget* parent) {
    if (!Current())
        new PathEditor(parent);
    return Current();
}

PathEditor* PathEditor::Existing() {
    return Current();
}

void PathEditor::Prepare(const QString& label, const QString& extensions, const QString& path) {
    mLabelField->setText(label);
    mExtensionsField->setText(extensions);
    mPathField->setText(path);
    if (extensions == QLatin1String("*")) {
        MakeFixed(mLabelField);
        MakeFixed(mExtensionsField);
        mPathField->setFocus();
        IsDefaut = true;
    }
    // This must stay last: each setText above that alters a field raises textChanged, whose
    // handler can enable OK again.
    mOKButton->setEnabled(false);
}

bool PathEditor::TextsAcceptable(const QString& label, const QString& extensions) {
    return !label.isEmpty() && !extensions.isEmpty();
}

bool PathEditor::ExtensionsRefused(const QString& extensions, bool isDefaultRule) {
    return extensions == QLatin1String("*") && !isDefaultRule;
}

void PathEditor::UpdateOKButton() {
    mOKButton->setEnabled(TextsAcceptable(mLabelField->text(), mExtensionsField->text()));
}

void PathEditor::LabelField_TextChange() {
    UpdateOKButton();
}
void PathEditor::ExtensionsField_TextChange() {
    UpdateOKButton();
}
// The path is not part of the check, but its change must still trigger it: for the default rule it
// is the one editable field, so nothing else would enable OK after Prepare.
void PathEditor::PathField_TextChange() {
    UpdateOKButton();
}

void PathEditor::OKButton_Action() {
    // A refusal returns before ButtonPressed is set, so the dialog stays open with the texts as
    // typed. With "*" the default rule passes and any other rule gets the message.
    if (ExtensionsRefused(mExtensionsField->text(), IsDefaut)) {
        if (class App* app = App())
            app->MessageBox(this, AppTexts::kMessageExtensionInvalid(), false, QString(),
                            QStringLiteral("OK"), QString(), QString(), QStringLiteral("Caution"));
        return;
    }
    // Set before done(), because done() emits the finished signals and ends a running exec(),
    // after which callers may read the answer.
    ButtonPressed = QStringLiteral("OK");
    hide();
    done(QDialog::Accepted);
}

void PathEditor::CancelButton_Action() {
    ButtonPressed = QStringLiteral("Cancel");
    hide();
    done(QDialog::Rejected);
}
