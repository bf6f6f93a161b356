#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The upload-path dialog: a small sheet over the link-and-image dialog that
// proposes the asset's name and its folder on the server, lets the user edit
// both and ends with OK (Return) or Cancel (Escape). It uploads, checks and
// trims nothing: the caller fills the fields, shows it, and reads the pressed
// button and the two texts afterwards.
class UploadPathDialog : public QDialog {
    Q_OBJECT
public:
    explicit UploadPathDialog(QWidget* parent = nullptr);

    // "OK" after OK; "Cancel" otherwise, also when the sheet ends another way.
    QString ButtonPressed = QStringLiteral("Cancel");

    QLabel* PathLabel() const { return mPathLabel; }
    QLineEdit* PathField() const { return mPathField; }
    QPushButton* OKButton() const { return mOKButton; }
    QPushButton* CancelButton() const { return mCancelButton; }
    QLabel* NameLabel() const { return mNameLabel; }
    QLineEdit* NameField() const { return mNameField; }

    void OKButton_Action();
    void CancelButton_Action();

private:
    QLabel* mPathLabel = nullptr;
    QLineEdit* mPathField = nullptr;
    QPushButton* mOKButton = nullptr;
    QPushButton* mCancelButton = nullptr;
    QLabel* mNameLabel = nullptr;
    QLineEdit* mNameField = nullptr;
};
