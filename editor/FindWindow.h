#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class MarkdownEditing;

// The single floating Find & Replace window. Its buttons act on the focused
// text area of the active entry editor: forward only, ignoring case, without
// wrapping around, beeping when there is nothing to act on. The find and
// replace texts live in the application for the run, so a reopened window
// shows them again. The buttons are enabled from the first find text on.
class FindWindow : public QWidget {
    Q_OBJECT
public:
    // The open window, or a new one shown and brought to the front.
    static FindWindow* Instance();
    // The open window, or null.
    static FindWindow* Existing();

    QLabel* FindLabel() const { return mFindLabel; }
    QLineEdit* FindField() const { return mFindField; }
    QLabel* ReplaceLabel() const { return mReplaceLabel; }
    QLineEdit* ReplaceField() const { return mReplaceField; }
    QPushButton* ReplaceAndFindButton() const { return mReplaceAndFindButton; }
    QPushButton* FindButton() const { return mFindButton; }
    QPushButton* ReplaceAllButton() const { return mReplaceAllButton; }

    void FindField_TextChange();
    void ReplaceField_TextChange();
    void FindButton_Action();
    void ReplaceAndFindButton_Action();
    void ReplaceAllButton_Action();
    bool _FileClose_Action();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    FindWindow();
    void Layout();
    void CreateControls();
    void Event_Open();
    // The editing of the active editor, or null after a beep.
    MarkdownEditing* Target();

    QLabel* mFindLabel = nullptr;
    QLineEdit* mFindField = nullptr;
    QLabel* mReplaceLabel = nullptr;
    QLineEdit* mReplaceField = nullptr;
    QPushButton* mReplaceAndFindButton = nullptr;
    QPushButton* mFindButton = nullptr;
    QPushButton* mReplaceAllButton = nullptr;
};
