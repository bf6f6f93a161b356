#pragma once

#include "app/EntryPoints.h"
#include "dialogs/LinkUpload.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

class InsertionEditor;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// The link-and-image dialog: a sheet of an entry editor that inserts a new
// link at the focused text area's selection, or rewrites the Markdown link or
// image the user double-clicked. Its title button fills the link text from the
// page at the address; its Upload button sends a file to the entry's blog and
// takes the asset's address. OK records an undo snapshot in the editor and puts
// the markup in place of the selection; closing, however it happens, clears
// the editor's child window and renders its preview again.
class LinkDialog : public QDialog {
    Q_OBJECT
public:
    explicit LinkDialog(InsertionEditor* parent);
    ~LinkDialog() override;

    // ---- Properties ----
    QString ButtonPressed = QStringLiteral("Cancel"); // "OK" after OK
    bool IsDefaut = false;
    InsertionEditor* Parent = nullptr;
    QString Kind = QStringLiteral("image"); // "link" or "image", compared ignoring case

    // ---- Controls ----
    QLineEdit* LabelField() const { return mLabelField; }
    QLineEdit* URLField() const { return mURLField; }
    QPushButton* OKButton() const { return mOKButton; }
    QPushButton* CancelButton() const { return mCancelButton; }
    QPushButton* UploadButton() const { return mUploadButton; }
    QLabel* IconLabel() const { return mIconLabel; }
    QToolButton* RefreshButton() const { return mRefreshButton; }
    QProgressBar* GetProgress() const { return mGetProgress; }
    QCheckBox* AsHTMLCheckBox() const { return mAsHTMLCheckBox; }
    QComboBox* TargetMenu() const { return mTargetMenu; }

    // The opener's preparation: icon, cue, hidden controls, Kind, the two
    // fields and the focus.
    void Prepare(const LinkDialogOpening& opening);

    // ---- Handlers ----
    void LabelField_TextChange();
    void URLField_TextChange();
    void OKButton_Action();
    void CancelButton_Action();
    void UploadButton_Action();
    void RefreshButton_Action();
    void AsHTMLCheckBox_Action();

    // ---- Seams ----
    LinkUpload::Steps UploadSteps = LinkUpload::RealSteps();
    int TitleFetchDeadlineMs = 20000;
    // A title fetch or an upload is running.
    bool Busy() const { return mBusy; }

public slots:
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void RefreshButton_Open();
    void AsHTMLCheckBox_Open();
    void Event_Close();
    void SetBusy(bool busy);
    void Place(QWidget* control, const QRect& place, bool right, bool stretch);
    void ApplyLocks();
    void Beep();

    QLineEdit* mLabelField = nullptr;
    QLineEdit* mURLField = nullptr;
    QPushButton* mOKButton = nullptr;
    QPushButton* mCancelButton = nullptr;
    QPushButton* mUploadButton = nullptr;
    QLabel* mIconLabel = nullptr;
    QToolButton* mRefreshButton = nullptr;
    QProgressBar* mGetProgress = nullptr;
    QCheckBox* mAsHTMLCheckBox = nullptr;
    QComboBox* mTargetMenu = nullptr;

    struct Locked {
        QWidget* Control;
        QRect Place;  // at the design width of 480
        bool Right;   // follows the right edge
        bool Stretch; // follows both sides
    };
    QList<Locked> mLocked;
    // The link text as it stood after its last change, with which of its
    // characters came from a fetched page title; the address the server gave
    // for an upload; the address the text held where the double-click found
    // it.
    QString mLabelBefore;
    QList<bool> mFromPage;
    QString mServerURL;
    QString mFoundURL;
    bool mFoundInText = false;
    // The editor's server when the current settings name another (Upload
    // then says so and uploads nothing).
    QString mOtherServer;
    bool mBusy = false;
    bool mClosed = false;
};
