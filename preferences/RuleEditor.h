#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The upload-path rule editor: a sheet of the settings window with the rule's
// label, extensions and upload path. The default rule (extensions "*") keeps its
// label and extensions; no other rule may be given "*".
class PathEditor : public QDialog {
    Q_OBJECT
public:
    explicit PathEditor(QWidget* parent = nullptr);
    ~PathEditor() override;

    // The open rule editor, or a new one within the given window.
    static PathEditor* Instance(QWidget* parent);
    static PathEditor* Existing();

    // "OK" after an accepted OK, "Cancel" otherwise.
    QString ButtonPressed = QStringLiteral("Cancel");
    // The sheet edits the default rule, which lets OK keep the extensions "*".
    bool IsDefaut = false;

    // Fills the three fields for a rule; with the extensions "*" the label and
    // extensions become read-only and grey and the path takes the focus. OK starts
    // disabled: it needs a change first.
    void Prepare(const QString& label, const QString& extensions, const QString& path);

    QLabel* LabelLabel() const { return mLabelLabel; }
    QLineEdit* LabelField() const { return mLabelField; }
    QLabel* ExtensionsLabel() const { return mExtensionsLabel; }
    QLineEdit* ExtensionsField() const { return mExtensionsField; }
    QLabel* PathLabel() const { return mPathLabel; }
    QLineEdit* PathField() const { return mPathField; }
    QPushButton* OKButton() const { return mOKButton; }
    QPushButton* CancelButton() const { return mCancelButton; }

    void LabelField_TextChange();
    void ExtensionsField_TextChange();
    void PathField_TextChange();
    void OKButton_Action();
    void CancelButton_Action();

    // The checks, without the sheet: OK needs a label and extensions (spaces count
    // as text; the path may be empty); only the whole text "*" is refused, and only
    // outside the default rule.
    static bool TextsAcceptable(const QString& label, const QString& extensions);
    static bool ExtensionsRefused(const QString& extensions, bool isDefaultRule);

private:
    void UpdateOKButton();

    QLabel* mLabelLabel = nullptr;
    QLineEdit* mLabelField = nullptr;
    QLabel* mExtensionsLabel = nullptr;
    QLineEdit* mExtensionsField = nullptr;
    QLabel* mPathLabel = nullptr;
    QLineEdit* mPathField = nullptr;
    QPushButton* mOKButton = nullptr;
    QPushButton* mCancelButton = nullptr;

    static QPointer<PathEditor>& Current();
};
