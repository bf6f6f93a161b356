/*
 * Lays out a fixed-size sheet with a name field, a path field and two buttons, and records which
 * button ended it. Each button handler stores its answer in ButtonPressed and then closes the
 * dialog, leaving the texts in the fields for the caller.
 */
#include "dialogs/UploadPathDialog.h"

#include "texts/AppTexts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, int top) {
    auto* label = new QLabel(text, parent);
    // The label ends at x = 58, 12 short of the fields at 70; its text is right-aligned towards
    // them.
    label->setGeometry(-14, top, 72, 20);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QLineEdit* MakeField(QWidget* parent, int top) {
    auto* field = new QLineEdit(parent);
    field->setGeometry(70, top, 229, 22);
    return field;
}

} // namespace

UploadPathDialog::UploadPathDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Upload Path"));
    // A sheet: a title bar without buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(319, 122);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    mPathLabel = MakeLabel(this, AppTexts::kLabelPath(), 57);
    mPathField = MakeField(this, 56);
    mOKButton = new QPushButton(QStringLiteral("OK"), this);
    mOKButton->setGeometry(215, 92, 84, 20);
    mOKButton->setDefault(true);
    mOKButton->setAutoDefault(true);
    mCancelButton = new QPushButton(AppTexts::kButtonCancel(), this);
    mCancelButton->setGeometry(124, 92, 84, 20);
    // Keeps Return on OK even while Cancel has the focus.
    mCancelButton->setAutoDefault(false);
    mNameLabel = MakeLabel(this, AppTexts::kLabelName(), 23);
    mNameField = MakeField(this, 22);

    // The name row stands above the path row but is created after it, so the order is set
    // explicitly.
    setTabOrder(mNameField, mPathField);
    setTabOrder(mPathField, mCancelButton);
    setTabOrder(mCancelButton, mOKButton);
    mNameField->setFocus();

    connect(mOKButton, &QPushButton::clicked, this, [this] { OKButton_Action(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { CancelButton_Action(); });
}

void UploadPathDialog::OKButton_Action() {
    // Set before accept, so that code reacting to the dialog's end already reads the new value.
    ButtonPressed = QStringLiteral("OK");
    accept();
}

void UploadPathDialog::CancelButton_Action() {
    ButtonPressed = QStringLiteral("Cancel");
    reject();
}
