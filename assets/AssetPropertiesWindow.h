#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "app/MenuBar.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The property window of one image asset: its thumbnail, name, type, size and
// address, and its label, description and tags for editing.
//
// The window edits its own copy of the asset record, and remembers the
// endpoint and blog the record came from: a save goes to that blog, and only
// while the settings still name that endpoint (the same asset id on another
// server is another asset). The manager's record takes the server's reply
// only after a successful save. Each open window has an item in the Panels
// menu, removed when it closes.
class AssetPropertiesWindow : public QWidget {
    Q_OBJECT
public:
    // endpoint and blogID: where the record came from.
    AssetPropertiesWindow(const QJsonObject& asset, const QString& endpoint, int blogID);
    ~AssetPropertiesWindow() override;

    QJsonObject Asset; // the window's own copy
    bool Changed = false;
    QString EndPoint;
    int BlogID = 0;

    QLabel* IconCanvas() const { return mIcon; }
    QLineEdit* NameField() const { return mName; }
    QLabel* TypeField() const { return mType; }
    QPlainTextEdit* URLField() const { return mURL; }
    QLineEdit* LabelField() const { return mLabel; }
    QPlainTextEdit* DescField() const { return mDesc; }
    QLineEdit* TagsField() const { return mTags; }
    QLabel* URLLabel() const { return mURLLabel; }
    QLabel* LabelLabel() const { return mLabelLabel; }
    QLabel* DescLabel() const { return mDescLabel; }
    QLabel* TagsLabel() const { return mTagsLabel; }
    QPushButton* OKButton() const { return mOK; }
    QPushButton* ApplyButton() const { return mApply; }
    QProgressBar* UpdateProgress() const { return mProgress; }
    MenuItem* PanelsItem() const { return mMenuItem.data(); }

    // Fills the fields from the record, shows the thumbnail of thumbFile
    // (fetched from iconUrl when it is not cached) and adds the Panels item.
    void Fill(const QString& thumbFile, const QString& iconUrl);
    // Saves label, description and tags from a worker and returns at once;
    // `then` gets, on the window's thread, whether the server took them (a
    // failure has been shown). Meanwhile the window's fields and buttons are
    // off; every other window goes on taking keys. A close asked for meanwhile
    // says beside the busy wheel that the window closes once the server has
    // saved, and it does then (after a failed save it stays open with the
    // edits). The save itself is never cut off: the server may have taken it.
    void UpdateProps(std::function<void(bool saved)> then = {});
    bool Saving() const { return mSaving; }
    QLabel* SavingNote() const { return mSavingNote; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MarkChanged();
    void LayoutControls();
    void ShowError(const QString& detail);
    // Closes the window and, when the close was a step of a quit, goes on
    // with the quit.
    void CloseAndQuitIfAsked(bool quit);

    QWidget* mContent = nullptr;
    QLabel* mIcon = nullptr;
    QLineEdit* mName = nullptr;
    QLabel* mType = nullptr;
    QLabel* mURLLabel = nullptr;
    QPlainTextEdit* mURL = nullptr;
    QLabel* mLabelLabel = nullptr;
    QLineEdit* mLabel = nullptr;
    QLabel* mDescLabel = nullptr;
    QPlainTextEdit* mDesc = nullptr;
    QLabel* mTagsLabel = nullptr;
    QLineEdit* mTags = nullptr;
    QPushButton* mOK = nullptr;
    QPushButton* mApply = nullptr;
    QProgressBar* mProgress = nullptr;
    QLabel* mSavingNote = nullptr; // why a close waits, beside the wheel
    QPointer<MenuItem> mMenuItem;
    QString mThumbFile;
    int mShift = 0; // the captions' and fields' move for Japanese
    bool mFilling = false;
    bool mSaving = false;
    bool mCloseWhenSaved = false; // a close came during the save
    bool mQuitWhenSaved = false;  // ... as a step of the application's quit
};
