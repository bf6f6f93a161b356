#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>

class MetadataEditor;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabBar;
class QTimer;
class QToolButton;

namespace Summary {
class Summarizer;
}

// A single-line field that takes the Tab key as text instead of moving the
// focus (the sheet's date and time fields).
class TabTakingField : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The category list: one row per category, with a check box at x 6 to 19 of
// the row. A click on the box toggles it and leaves the selection alone; a
// click beside it selects the row. Every click is reported first, with the
// row and the point within the cell.
class CategoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CategoryListBox(QWidget* parent = nullptr);
    bool CellCheck(int row) const;
    void SetCellCheck(int row, bool checked);
    // The row's tag: the category id as text.
    QString RowTag(int row) const;
    void AddRow(const QString& text, const QString& tag);
    int ListIndex() const; // the selected row, -1 when none
    void SetListIndex(int row);

signals:
    void CellClick(int row, int column, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Space toggles the box of the current row; like every change made with
    // the keyboard, it runs no category rules.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool mBoxPress = false;
};

// The tab panel of the sheet: four tabs over a frame. The controls of a tab
// lie on the sheet itself and are shown only while their tab is selected.
class MetaTabs : public QWidget {
    Q_OBJECT
public:
    explicit MetaTabs(QWidget* parent = nullptr);
    QTabBar* Bar() const { return mBar; }
    int Value() const;
    void SetValue(int tab);
    // Puts a control on a tab (-1: on none, always hidden); a control already
    // on a tab moves.
    void AddToTab(int tab, QWidget* control);
    // Shows the controls of the selected tab and hides the others.
    void ShowSelected();

signals:
    void Change();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTabBar* mBar = nullptr;
    QList<QPair<int, QPointer<QWidget>>> mControls;
};

// The metadata sheet "Entry Metadata" over an entry editor: excerpt (with an
// automatic summary of the entry at the slider's level), extended text,
// keywords, categories, note, tags, basename, status and publish date. It
// writes into the editor only when confirmed (SaveMeta); the tab and the
// summary level go into the editor at once. The sheet keeps the mode it was
// opened in: in deploy mode OK deploys and the second button stops the deploy
// after saving; in normal mode that button saves and deploys.
class MetadataSheet : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Normal, Deploy };

    explicit MetadataSheet(QWidget* parent = nullptr);
    ~MetadataSheet() override;

    // ---- Properties ----
    MetadataEditor* Parent = nullptr;
    QString LastCellClick;
    QString origExcerpt;
    // The entry as HTML, the source of the summary: setting it starts the
    // grading of the text on a worker thread.
    QString HTML() const;
    void SetHTML(const QString& html);
    Mode SheetMode = Mode::Normal;

    // ---- Controls, in creation order ----
    MetaTabs* MetaTabPanel() const { return mMetaTabPanel; }
    QPlainTextEdit* ExcerptArea() const { return mExcerptArea; }
    QPlainTextEdit* ExtendedArea() const { return mExtendedArea; }
    QPlainTextEdit* KeywordsArea() const { return mKeywordsArea; }
    CategoryListBox* CategoriesList() const { return mCategoriesList; }
    QSlider* Slider1() const { return mSlider1; }
    QPushButton* ResetButton() const { return mResetButton; }
    QLabel* CharsLabel() const { return mCharsLabel; }
    QLabel* CharsCount() const { return mCharsCount; }
    QLineEdit* TagsField() const { return mTagsField; }
    QLabel* TagLabel() const { return mTagLabel; }
    QLineEdit* BasenameField() const { return mBasenameField; }
    QLabel* BasenameLabel() const { return mBasenameLabel; }
    QPushButton* CancelButton() const { return mCancelButton; }
    QPushButton* OKButton() const { return mOKButton; }
    QTimer* CategoryCheckTimer() const { return mCategoryCheckTimer; }
    QComboBox* MetaStatusMenu() const { return mMetaStatusMenu; }
    QLabel* StatusLabel() const { return mStatusLabel; }
    QPushButton* ReEditButton() const { return mReEditButton; }
    QLineEdit* YMDField() const { return mYMDField; }
    QLineEdit* HMSField() const { return mHMSField; }
    QLabel* ResetDate() const { return mResetDate; }
    QLabel* DateZone() const { return mDateZone; }
    QLabel* DateLabel() const { return mDateLabel; }
    QToolButton* CalBevelButton() const { return mCalBevelButton; }
    QProgressBar* DeployProgressBar() const { return mDeployProgressBar; }
    QLabel* TagLabel1() const { return mTagLabel1; }
    QLineEdit* NoteField() const { return mNoteField; }
    QTimer* SetExcerpt() const { return mSetExcerpt; }
    // Shown on the Categories tab in place of the list while the categories
    // load and when they could not be loaded.
    QLabel* CategoriesMessage() const { return mCategoriesMessage; }
    void ShowCategoriesError(const QString& message);
    // While the categories load the tab says so; the list comes when they
    // have (a save meanwhile keeps the entry's categories as they were).
    void ShowCategoriesLoading(bool loading);
    bool CategoriesLoading() const { return mCategoriesLoading; }

    // ---- Handlers ----
    void MetaTabPanel_Change();
    void ExcerptArea_TextChange();
    bool CategoriesList_CellClick(int row, int column, int x, int y);
    void Slider1_ValueChanged();
    void Slider1_Open();
    void ResetButton_Action();
    void CancelButton_Action();
    void OKButton_Action();
    void CategoryCheckTimer_Action();
    void REeditButton_Action();
    void ResetDate_ContextualMenuAction();
    void CalBevelButton_Action();
    void CalBevelButton_PointerEnter();
    void CalBevelButton_PointerExit();
    void SetExcerpt_Action();
    void Event_Close();
    void Event_Activate();
    void Event_Deactivate();

    // Writes the sheet's fields into the editor.
    void SaveMeta();

    // The summarizer of this opening (tests wait for its grading).
    Summary::Summarizer& Summarizer() const { return *mSummarizer; }

protected:
    void SetSummary();
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void CreateControls();
    void Place(QWidget* control, const QRect& place, const char* locks);
    void ApplyLocks();
    void ShowResetMenu(const QPoint& globalPosition);

    struct Locked {
        QPointer<QWidget> Control;
        QRect Place;
        bool Left = false, Top = false, Right = false, Bottom = false;
    };
    QList<Locked> mLocked;
    std::unique_ptr<Summary::Summarizer> mSummarizer;
    bool mClosed = false;

    MetaTabs* mMetaTabPanel = nullptr;
    QPlainTextEdit* mExcerptArea = nullptr;
    QPlainTextEdit* mExtendedArea = nullptr;
    QPlainTextEdit* mKeywordsArea = nullptr;
    CategoryListBox* mCategoriesList = nullptr;
    QSlider* mSlider1 = nullptr;
    QPushButton* mResetButton = nullptr;
    QLabel* mCharsLabel = nullptr;
    QLabel* mCharsCount = nullptr;
    QLineEdit* mTagsField = nullptr;
    QLabel* mTagLabel = nullptr;
    QLineEdit* mBasenameField = nullptr;
    QLabel* mBasenameLabel = nullptr;
    QPushButton* mCancelButton = nullptr;
    QPushButton* mOKButton = nullptr;
    QTimer* mCategoryCheckTimer = nullptr;
    QComboBox* mMetaStatusMenu = nullptr;
    QLabel* mStatusLabel = nullptr;
    QPushButton* mReEditButton = nullptr;
    QLineEdit* mYMDField = nullptr;
    QLineEdit* mHMSField = nullptr;
    QLabel* mResetDate = nullptr;
    QLabel* mDateZone = nullptr;
    QLabel* mDateLabel = nullptr;
    QToolButton* mCalBevelButton = nullptr;
    QProgressBar* mDeployProgressBar = nullptr;
    QLabel* mTagLabel1 = nullptr;
    QLineEdit* mNoteField = nullptr;
    QTimer* mSetExcerpt = nullptr;
    QLabel* mCategoriesMessage = nullptr;
    bool mCategoriesLoading = false;
};
