#pragma once

#include "preferences/UploadProgressWindow.h"

#include <QColor>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <QVector>

#include "preferences/PreferencesBehaviour.h"
#include "preferences/PreferencesSettingsBridge.h"

#include <functional>

class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class QTableWidget;
class QTabWidget;
class QTimer;
class QVariantAnimation;
class UploadProgressWindow;
class PathEditor;

// The settings window's toolbar: the eight panel buttons, in the order General,
// Blogs, Paths, Images, PDF, Upload, Capture, Entry. Each button is a checkable
// action named after it ("APIToolButton" ...); exactly one is pressed.
class PreferencesToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit PreferencesToolbar(QWidget* parent = nullptr);

    // The tool button of that name, or null.
    QAction* Item(const QString& name) const;
    // The eight buttons in toolbar order.
    QList<QAction*> Items() const;

private:
    QActionGroup* mGroup = nullptr;
};

// The look the window's upload display shares with the display shown apart
// from it (UploadProgressWindow).
namespace PreferencesLook {
// Grey text, as the drop box's labels have it.
void MakeGrey(QWidget* control);
// A busy bar without a known end while its maximum is 0; created hidden.
QProgressBar* NewBusyBar(QWidget* parent);
} // namespace PreferencesLook

// A busy indicator without a known end: spokes that turn while it is shown.
class ProgressWheel : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWheel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* mTurn = nullptr;
    int mStep = 0;
};

// A rectangle with curved corners that takes dropped files: the Upload panel's
// drop box. Its look (border colour and width, fill) is set by its owner; its
// drag and drop events go to the callbacks.
class RoundRectangle : public QWidget {
    Q_OBJECT
public:
    explicit RoundRectangle(QWidget* parent = nullptr);

    QColor BorderColor = QColor(153, 153, 153);
    int BorderWidth = 8;
    QColor FillColor = Qt::white;
    int OvalWidth = 16;
    int OvalHeight = 16;

    // Applies a changed look.
    void Refresh() { update(); }

    // DragEnter answers whether the drag is refused (false accepts it).
    std::function<bool(const QMimeData* item, int action)> DragEnter;
    std::function<void(const QMimeData* item, int action)> DragExit;
    std::function<void(const QMimeData* item, int action)> DropObject;
    std::function<void()> MouseExit;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const QMimeData* mDragged = nullptr;
    int mAction = 0;
};

// The settings window. It exists at most once: reach it through Instance(),
// which creates it (visible) when there is none; it may then be hidden, and it
// keeps hosting the upload engine while hidden.
//
// Every control is reached through an accessor named exactly like the control;
// a control array's accessor takes the member index. Control positions are
// given in points from the content area's top-left (below the toolbar), for the
// design size of 540 by 310; each control keeps its distance to the content
// edges it is locked to when the content height follows the shown panel.
class Preferences : public QMainWindow, public PreferencesSettingsBridge {
    Q_OBJECT

    // The control-array classes: one class per array, a control of the
    // array's kind that carries its 0-based member index.
    class SaveButton : public QPushButton {
    public:
        SaveButton(int index, QWidget* parent) : QPushButton(parent), Index(index) {}
        const int Index;
    };
    class ViewButton : public QToolButton {
    public:
        ViewButton(int index, QWidget* parent) : QToolButton(parent), Index(index) {}
        const int Index;
    };
    class CaptureModeRB : public QRadioButton {
    public:
        CaptureModeRB(int index, QWidget* parent) : QRadioButton(parent), Index(index) {}
        const int Index;
    };
    class ThumbnailRB : public QRadioButton {
    public:
        ThumbnailRB(int index, QWidget* parent) : QRadioButton(parent), Index(index) {}
        const int Index;
    };
    class ReductionRB : public QRadioButton {
    public:
        ReductionRB(int index, QWidget* parent) : QRadioButton(parent), Index(index) {}
        const int Index;
    };
    class PDFThumbnailRB : public QRadioButton {
    public:
        PDFThumbnailRB(int index, QWidget* parent) : QRadioButton(parent), Index(index) {}
        const int Index;
    };
    class DeployTextFormatRB : public QRadioButton {
    public:
        DeployTextFormatRB(int index, QWidget* parent) : QRadioButton(parent), Index(index) {}
        const int Index;
    };

public:
    ~Preferences() override;

    // The single settings window, shown or hidden; creates a new, visible one
    // when there is none. A call made while the window opens returns the window
    // being opened. Null only when the settings cannot be filled into a new
    // window (a damaged settings file): the user has been told which file, and
    // no window is left.
    static Preferences* Instance();
    // The live settings window, or null when none exists.
    static Preferences* Existing();

    // The design size of the content area and the page numbers of the panels.
    static constexpr int kDesignWidth = 540;
    static constexpr int kDesignHeight = 310;
    enum Panel {
        kPanelGeneral = 0,
        kPanelBlogs = 1,
        kPanelPaths = 2,
        kPanelImages = 3,
        kPanelUpload = 4,
        kPanelCapture = 5,
        kPanelPDF = 6,
        kPanelEntry = 7
    };

    // The content area: everything below the toolbar.
    QWidget* ContentArea() const { return mContent; }
    // Gives the content area this height (the width stays); the window, which
    // the user cannot resize, follows, and the controls keep their locks.
    void SetContentHeight(int height);
    // The window's stored back colour (it draws none of its own).
    QColor BackColor() const { return QColor(255, 255, 255); }

    // --- The window's own state ---
    QString CurrentPanel = QStringLiteral("APIToolButton");
    bool ToolBarVisible = true;
    QString WindowProps;
    QList<QFileInfo> DroppedItems;
    bool CreateEntry = false;
    QJsonValue BlogsJSON = QJsonValue(QJsonValue::Undefined);

    // --- Control accessors, in creation order ---
    PreferencesToolbar* AppPreferencesToolbar() const { return mAppPreferencesToolbar; }
    QStackedWidget* PreferencesPanel() const { return mPreferencesPanel; }
    // General panel
    QGroupBox* GroupBox1() const { return mGroupBox1; }
    QLineEdit* EndpointField() const { return mEndpointField; }
    QLineEdit* UserNameField() const { return mUserNameField; }
    QLineEdit* PasswordField() const { return mPasswordField; }
    QLineEdit* APIVersionField() const { return mAPIVersionField; }
    QLabel* APIVersionLabel() const { return mAPIVersionLabel; }
    QLabel* PasswordLabel() const { return mPasswordLabel; }
    QLabel* EndpointLabel() const { return mEndpointLabel; }
    QLabel* UserNameLabel() const { return mUserNameLabel; }
    QLabel* AdminScripttLabel() const { return mAdminScripttLabel; }
    QLineEdit* AdminCGIField() const { return mAdminCGIField; }
    QPushButton* AuthenticationButton() const { return mAuthenticationButton; }
    // Upload panel
    RoundRectangle* DropBoxRectangle() const { return mDropBoxRectangle; }
    QLabel* DropLabel() const { return mDropLabel; }
    ProgressWheel* UploadProgressWheel() const { return mUploadProgressWheel; }
    QProgressBar* UploadProgress() const { return mUploadProgress; }
    QLabel* UploadStatusLabel() const { return mUploadStatusLabel; }
    // Blogs panel
    QGroupBox* GroupBox2() const { return mGroupBox2; }
    QLineEdit* BlogIDField() const { return mBlogIDField; }
    QLabel* CGIPathLabel1() const { return mCGIPathLabel1; }
    QComboBox* BlogNameMenu() const { return mBlogNameMenu; }
    QLabel* BlogsLabel() const { return mBlogsLabel; }
    QPushButton* ListBlogsButton() const { return mListBlogsButton; }
    QLabel* OGImageLabel() const { return mOGImageLabel; }
    QLineEdit* OgImageCFField() const { return mOgImageCFField; }
    ProgressWheel* BlogsProgressWheel() const { return mBlogsProgressWheel; }
    // Paths panel
    QGroupBox* GroupBox3() const { return mGroupBox3; }
    QTableWidget* Pathsbox() const { return mPathsbox; }
    // The Save button of panel `index` (0 to 7).
    QPushButton* SaveButton(int index) const;
    QCheckBox* autoRenameIfExistsCB() const { return mautoRenameIfExistsCB; }
    QCheckBox* normalizeOrientationCB() const { return mnormalizeOrientationCB; }
    QProgressBar* AuthProgressBar() const { return mAuthProgressBar; }
    QProgressBar* BlogsProgressBar() const { return mBlogsProgressBar; }
    QPushButton* EditButton() const { return mEditButton; }
    QPushButton* AddButton() const { return mAddButton; }
    QPushButton* DeleteButton() const { return mDeleteButton; }
    // Capture panel
    QGroupBox* GroupBox7() const { return mGroupBox7; }
    QLabel* CaptureStatusLabel() const { return mCaptureStatusLabel; }
    QLabel* CaptureFormatLabel() const { return mCaptureFormatLabel; }
    QComboBox* FormatMenu() const { return mFormatMenu; }
    QLabel* CaptureModeLabel() const { return mCaptureModeLabel; }
    // Capture mode: 0 Selection, 1 Object, 2 Full Screen.
    QRadioButton* CaptureModeRB(int index) const;
    QLabel* CaptureBasenameLabel() const { return mCaptureBasenameLabel; }
    QLineEdit* CaptureBasenameField() const { return mCaptureBasenameField; }
    QCheckBox* CaptureAddTSCB() const { return mCaptureAddTSCB; }
    QToolButton* CaptureButton() const { return mCaptureButton; }
    QCheckBox* CaptureHideMeCB() const { return mCaptureHideMeCB; }
    QCheckBox* CaptureResizeCB() const { return mCaptureResizeCB; }
    QCheckBox* CaptureWithDontShadowCB() const { return mCaptureWithDontShadowCB; }
    QProgressBar* CautureProgress() const { return mCautureProgress; }
    // Images panel
    QGroupBox* GroupBox4() const { return mGroupBox4; }
    QLineEdit* ExtensionsField() const { return mExtensionsField; }
    QLineEdit* ConvertFromField() const { return mConvertFromField; }
    QLabel* ExtensionsLabel() const { return mExtensionsLabel; }
    QLabel* ConvertFromLabel() const { return mConvertFromLabel; }
    QLabel* ConvertToLabel() const { return mConvertToLabel; }
    QLabel* ReductionLabel() const { return mReductionLabel; }
    QCheckBox* ReductionCB() const { return mReductionCB; }
    QLabel* ThumbnailLabel() const { return mThumbnailLabel; }
    QCheckBox* ThumbnailCB() const { return mThumbnailCB; }
    QLineEdit* ReductionSizeField() const { return mReductionSizeField; }
    QLineEdit* ThumbnailSizeField() const { return mThumbnailSizeField; }
    QLabel* ThumbnailPxLabel() const { return mThumbnailPxLabel; }
    QLabel* ReductionPxLabel() const { return mReductionPxLabel; }
    // Thumbnail dimension: 0 width, 1 height, 2 auto.
    QRadioButton* ThumbnailRB(int index) const;
    QLabel* ThumbDimensionLabel() const { return mThumbDimensionLabel; }
    QFrame* Separator1() const { return mSeparator1; }
    QFrame* Separator2() const { return mSeparator2; }
    QComboBox* ConvertToMenu() const { return mConvertToMenu; }
    QLabel* DimensionLabel() const { return mDimensionLabel; }
    // Reduction dimension: 0 width, 1 height, 2 auto.
    QRadioButton* ReductionRB(int index) const;
    QGroupBox* GroupBox5() const { return mGroupBox5; }
    QGroupBox* GroupBox6() const { return mGroupBox6; }
    QCheckBox* ThumbnailSquareCB() const { return mThumbnailSquareCB; }
    // PDF panel
    QGroupBox* GroupBox8() const { return mGroupBox8; }
    QLabel* PDFConvertToLabel() const { return mPDFConvertToLabel; }
    QLabel* PDFThumbnailLabel() const { return mPDFThumbnailLabel; }
    QCheckBox* PDFThumbnailCB() const { return mPDFThumbnailCB; }
    QLineEdit* PDFThumbnailSizeField() const { return mPDFThumbnailSizeField; }
    QLabel* PDFThumbnailPxLabel() const { return mPDFThumbnailPxLabel; }
    // PDF thumbnail dimension: 0 width, 1 height, 2 auto.
    QRadioButton* PDFThumbnailRB(int index) const;
    QLabel* PDFThumbDimensionLabel() const { return mPDFThumbDimensionLabel; }
    QComboBox* PDFConvertToMenu() const { return mPDFConvertToMenu; }
    QGroupBox* GroupBox9() const { return mGroupBox9; }
    QLabel* PDFSizeThumbnailLabel() const { return mPDFSizeThumbnailLabel; }
    QCheckBox* PDFThumbnailSquareCB() const { return mPDFThumbnailSquareCB; }
    // Entry panel
    QTabWidget* EditorPanel() const { return mEditorPanel; }
    QLabel* UploadWithEntryLabel() const { return mUploadWithEntryLabel; }
    QCheckBox* UploadWithEntryCB() const { return mUploadWithEntryCB; }
    QToolButton* EntryButton() const { return mEntryButton; }
    // Deploy text format: 0 Markdown, 1 HTML.
    QRadioButton* DeployTextFormatRB(int index) const;
    QLabel* FileFormatLabel1() const { return mFileFormatLabel1; }
    QLabel* FormatLabel1() const { return mFormatLabel1; }
    QComboBox* DefaultStatusMenu() const { return mDefaultStatusMenu; }
    QLabel* FileFormatLabel() const { return mFileFormatLabel; }
    QComboBox* SaveFileExtensionMenu() const { return mSaveFileExtensionMenu; }
    QComboBox* FontMenu() const { return mFontMenu; }
    QLabel* FontLabel() const { return mFontLabel; }
    QComboBox* FontBox() const { return mFontBox; }
    QLabel* NewEntry() const { return mNewEntry; }
    QCheckBox* NewEntryCB() const { return mNewEntryCB; }
    QLabel* FormatLabel() const { return mFormatLabel; }
    QComboBox* TextFormatMenu() const { return mTextFormatMenu; }
    QComboBox* EmptyElementSuffixMenu() const { return mEmptyElementSuffixMenu; }
    QLabel* EmptyElementSuffixLabel() const { return mEmptyElementSuffixLabel; }
    QCheckBox* ShowMetadataCB() const { return mShowMetadataCB; }
    QLabel* MetadataLabel() const { return mMetadataLabel; }
    QComboBox* MetaDataTabMenu() const { return mMetaDataTabMenu; }
    QLabel* FormatLabel11() const { return mFormatLabel11; }
    QCheckBox* HTMLToMarkdownCB() const { return mHTMLToMarkdownCB; }
    QPlainTextEdit* TemplateArea() const { return mTemplateArea; }
    // The admin-screen button of panel `index` (0 to 7).
    QToolButton* ViewButton(int index) const;

    // --- Timer accessors ---
    QTimer* SelCheck() const { return mSelCheck; }
    QTimer* SaveWindowSettings() const { return mSaveWindowSettings; }
    QTimer* UploadDroppedItems() const { return mUploadDroppedItems; }
    QTimer* AppResetIcon() const { return mAppResetIcon; }

    // The text of TemplateArea when the window is created: 57 lines joined by
    // carriage returns.
    static QString DefaultTemplateText();

    // --- Control event handlers (one per handled event; a control array's
    // handler gets the index of the member that fired) ---
    void AppPreferencesToolbar_Action(QAction* item);
    void PreferencesPanel_Change();
    void EndpointField_TextChange();
    void UserNameField_TextChange();
    void PasswordField_TextChange();
    void APIVersionField_TextChange();
    void AdminCGIField_TextChange();
    void AuthenticationButton_Action();
    void DropBoxRectangle_Open();
    void DropBoxRectangle_DropObject(const QMimeData* item, int action);
    // Answers whether the drag is refused (false accepts it).
    bool DropBoxRectangle_DragEnter(const QMimeData* item, int action);
    void DropBoxRectangle_DragExit(const QMimeData* item, int action);
    void DropBoxRectangle_MouseExit();
    void BlogIDField_TextChange();
    void BlogNameMenu_Change();
    // The connection test and the blog list ask the server off the GUI
    // thread; their outcome is shown when the reply comes back.
    void ListBlogsButton_Action();
    void ShowBlogList(const QJsonArray& items);
    void OgImageCFField_TextChange();
    void Pathsbox_DoubleClick();
    // The mouse went down on a cell; x and y are relative to the cell. True
    // keeps the list from handling the click itself.
    bool Pathsbox_CellClick(int row, int column, int x, int y);
    void SaveButton_Action(int index);
    void autoRenameIfExistsCB_Action();
    void normalizeOrientationCB_Action();
    void EditButton_Action();
    void AddButton_Action();
    void DeleteButton_Action();
    void FormatMenu_Change();
    void CaptureModeRB_Action(int index);
    void CaptureBasenameField_TextChange();
    void CaptureAddTSCB_Action();
    void CaptureButton_Action();
    void CaptureHideMeCB_Action();
    void CaptureResizeCB_Action();
    void CaptureWithDontShadowCB_Action();
    void ExtensionsField_TextChange();
    void ConvertFromField_TextChange();
    void ReductionCB_Action();
    void ThumbnailCB_Action();
    void ReductionSizeField_TextChange();
    void ThumbnailSizeField_TextChange();
    void ThumbnailRB_Action(int index);
    void ConvertToMenu_Change();
    void ReductionRB_Action(int index);
    void ThumbnailSquareCB_Action();
    void PDFThumbnailCB_Action();
    void PDFThumbnailSizeField_TextChange();
    void PDFThumbnailRB_Action(int index);
    void PDFConvertToMenu_Change();
    void PDFThumbnailSquareCB_Action();
    void UploadWithEntryCB_Action();
    void EntryButton_Action();
    void DeployTextFormatRB_Action(int index);
    void DefaultStatusMenu_Change();
    void SaveFileExtensionMenu_Change();
    // The font menu stays on screen or opens for the first time: lists the
    // installed fonts (once).
    void FontMenu_Open();
    void FontMenu_Change();
    void FontBox_Change();
    void NewEntryCB_Action();
    void TextFormatMenu_Change();
    void EmptyElementSuffixMenu_Change();
    void ShowMetadataCB_Action();
    void MetaDataTabMenu_Change();
    void HTMLToMarkdownCB_Action();
    void TemplateArea_TextChange();
    void ViewButton_Action(int index);

    // --- The upload engine ---
    // One upload run (see UploadEngine): the files, the editor that gets the
    // markup (or none), the blog id ("0": the current blog), the link text and
    // the image asset manager (or none). Returns at once; `finished` runs when
    // the run has ended; `uploaded` as UploadRequest::Uploaded.
    void UploadItems(
        const QStringList& files, QWidget* editor, const QString& blogID, const QString& linkText,
        QWidget* imageManager, std::function<void()> finished = {},
        std::function<QString(const QStringList& records, const QString& markup)> uploaded = {});
    // Ends the upload display: status labels, wheel and bar hidden and reset,
    // App::UploadResults emptied, CreateEntry cleared, the icon reset armed,
    // and the run's own folder (if any) removed. A blog id other than "0"
    // goes back into App::BlogID.
    void EndUpload(const QString& folder, const QString& blogID);
    // Shows the Upload panel's bar, wheel and status label.
    void ShowUploadProgress();
    // The drop box is on the screen: the window shown, not minimised, at its
    // Upload panel.
    bool DropBoxInView() const;
    // The display of a run of handed-over files while the drop box is not in
    // view (see UploadProgressWindow); null until the first such run.
    UploadProgressWindow* HandOverProgress() const { return UploadProgressWindow::Existing(); }
    // A run's status line and the bar's maximum and value, in the drop box
    // and in the display apart from it.
    void ShowUploadStatus(const QString& text);
    void ShowUploadMaximum(int maximum);
    void ShowUploadValue(int value);
    // The drop box's two looks: highlighted while a drag is over it.
    void SetDropBoxLook(bool highlighted);
    // The items of a drop or hand-off as files (links listed as themselves),
    // or false after the folder message when one of them is a folder or a
    // link to one.
    bool CollectFiles(const QStringList& paths, QStringList& files);

    // --- Timer handlers ---
    void SelCheck_Action();
    void SaveWindowSettings_Action();
    void UploadDroppedItems_Action();
    void AppResetIcon_Action();

    // --- Menu binding and window events ---
    void AddMenuHandlers();
    // Runs once per window, after the controls exist and before it is shown.
    void Event_Open();
    // Before the window closes; true refuses the close.
    bool Event_CancelClose(bool appQuitting);
    // An editor or an image sheet is open: they keep files in the working folder.
    static bool WorkingFolderInUse();
    void Event_Close();
    void Event_Minimize();
    void Event_Activate();
    void Event_EnableMenuItems();

    // --- Menu handlers; true when they handled the command ---
    bool _FileClose_Action();
    bool _PanelsHide_Action();
    bool _PanelsShow_Action();

    // --- Behaviour: panels, window state, changes, rules, settings ---
    // Shows a panel by its toolbar button's name (ignoring case; any other name
    // shows General at its height at once). CurrentPanel stays as it is.
    void SetPanel(const QString& name);
    // Places the window and shows the panel and toolbar the state file holds.
    void InitPanel();
    // Writes the state file when position, panel or toolbar changed.
    void SetWindowPrefs();
    // An edit: enables the eight Save buttons while the window is in use.
    void ChangeSettings();
    // Fills the controls from the settings (when a settings file exists).
    void ReadPreferences();
    // Writes every panel's settings; false when the save was called off.
    bool SavePreferences(bool reread);
    // The Blogs panel's menu and BlogsJSON after the endpoint changed: the blog
    // list stored for that endpoint, or none.
    void ShowStoredBlogs(const QString& endpoint);
    // Runs the rule editor for a row of Pathsbox (-1: a new rule) and writes an
    // accepted rule back.
    void AddPath(int row, const QString& label, const QString& extensions, const QString& path);
    // The first selected row of Pathsbox, -1 when none is.
    int SelectedRule() const;
    // The content height of a panel.
    static int PanelHeight(int panel);
    // The window's title while a panel shows: "Settings — General", so the
    // desktop's window list and switcher name the window, not only its panel.
    static QString TitleForPanel(const QString& panelCaption);
    // The font menu's rows: "Default", then the installed fonts in the order the
    // system lists them. The menu itself lists them once it first stays on
    // screen or opens (its Open event); until then it holds only the chosen row, and the
    // settings store reads and chooses rows through these.
    QStringList FontMenuRows() const;
    int FontMenuRow() const;
    void SetFontMenuRow(int row);
    bool FontsListed() const { return mFontsListed; }
    // Runs the rule editor modally; tests answer it here (empty: the dialog's exec).
    static std::function<void(PathEditor& editor)>& RuleEditorRunner();

signals:
    // A member of a control array fired; raised just before the array's
    // handler runs with the same index.
    void ControlArrayAction(const QString& arrayName, int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window's own reading of the events it watches; true when taken.
    bool FilterEvent(QObject* watched, QEvent* event);

private:
    Preferences();

    // Window properties, applied in one step.
    void Layout();
    // Control creation: the five passes in their fixed order.
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void _CreateControls3();
    void _CreateControls4();
    void CreateSaveButton(int index, int tab);
    template <class Member>
    void AddRadioMember(QVector<Member*>& array, QButtonGroup* group, const char* name, int index,
                        const QString& caption, QWidget* parent, const QRect& design, int tab,
                        void (Preferences::*handler)(int));

    // Edges a control keeps its distance to.
    enum Lock { kLockLeft = 1, kLockTop = 2, kLockRight = 4, kLockBottom = 8 };
    // Gives a created control its name, parent, design rectangle (content
    // coordinates), locks and keyboard place.
    void Place(QWidget* control, const QString& name, QWidget* parent, const QRect& design,
               int locks, int tab);
    // Puts every control where its locks want it for the current content size.
    void Relayout();
    // Captions (labels, check boxes, radio buttons) show their whole text in
    // the language shown: one too narrow for it takes the free room beside it
    // (first on the side its text runs to; a field or menu beside it gives up
    // what it can spare). `now` holds the rectangles in content coordinates;
    // returns the most room a caption still lacks, which the window's width
    // adds (mContentWidth).
    int FitCaptions(QHash<QWidget*, QRect>& now) const;
    // The content area's width: the design width and what the captions need.
    int mContentWidth = kDesignWidth;
    int mLacking = 0; // FitCaptions' last answer
    // Orders keyboard focus by the keyboard places, parent by parent.
    void ApplyTabOrder();
    // Keys reach only the panel on the screen: a control of a panel out of
    // sight that holds the focus (the focus stays where a panel switch left
    // it while the window was not active) gives it to the shown panel.
    // True when `control` lies on a panel out of sight.
    bool OnHiddenPanel(const QWidget* control) const;
    // The focus to the shown panel's first control that takes it by Tab (else
    // the panel itself); the control that has it now.
    QWidget* FocusShownPanel();

    struct Placement {
        QWidget* control;
        QRect design;
        int locks;
        int tab;
        int order;
    };
    QVector<Placement> mPlacements;
    bool mInRelayout = false;

    QWidget* mContent = nullptr;
    QList<QWidget*> mPanelPages;

    PreferencesToolbar* mAppPreferencesToolbar = nullptr;
    QStackedWidget* mPreferencesPanel = nullptr;
    QGroupBox* mGroupBox1 = nullptr;
    QLineEdit* mEndpointField = nullptr;
    QLineEdit* mUserNameField = nullptr;
    QLineEdit* mPasswordField = nullptr;
    QLineEdit* mAPIVersionField = nullptr;
    QLabel* mAPIVersionLabel = nullptr;
    QLabel* mPasswordLabel = nullptr;
    QLabel* mEndpointLabel = nullptr;
    QLabel* mUserNameLabel = nullptr;
    QLabel* mAdminScripttLabel = nullptr;
    QLineEdit* mAdminCGIField = nullptr;
    QPushButton* mAuthenticationButton = nullptr;
    RoundRectangle* mDropBoxRectangle = nullptr;
    QLabel* mDropLabel = nullptr;
    ProgressWheel* mUploadProgressWheel = nullptr;
    QProgressBar* mUploadProgress = nullptr;
    QLabel* mUploadStatusLabel = nullptr;
    QGroupBox* mGroupBox2 = nullptr;
    QLineEdit* mBlogIDField = nullptr;
    QLabel* mCGIPathLabel1 = nullptr;
    QComboBox* mBlogNameMenu = nullptr;
    QLabel* mBlogsLabel = nullptr;
    QPushButton* mListBlogsButton = nullptr;
    QLabel* mOGImageLabel = nullptr;
    QLineEdit* mOgImageCFField = nullptr;
    ProgressWheel* mBlogsProgressWheel = nullptr;
    QGroupBox* mGroupBox3 = nullptr;
    QTableWidget* mPathsbox = nullptr;
    QVector<class SaveButton*> mSaveButton = QVector<class SaveButton*>(8, nullptr);
    QCheckBox* mautoRenameIfExistsCB = nullptr;
    QCheckBox* mnormalizeOrientationCB = nullptr;
    QProgressBar* mAuthProgressBar = nullptr;
    QProgressBar* mBlogsProgressBar = nullptr;
    QPushButton* mEditButton = nullptr;
    QPushButton* mAddButton = nullptr;
    QPushButton* mDeleteButton = nullptr;
    QGroupBox* mGroupBox7 = nullptr;
    QLabel* mCaptureStatusLabel = nullptr;
    QLabel* mCaptureFormatLabel = nullptr;
    QComboBox* mFormatMenu = nullptr;
    QLabel* mCaptureModeLabel = nullptr;
    QVector<class CaptureModeRB*> mCaptureModeRB = QVector<class CaptureModeRB*>(3, nullptr);
    QLabel* mCaptureBasenameLabel = nullptr;
    QLineEdit* mCaptureBasenameField = nullptr;
    QCheckBox* mCaptureAddTSCB = nullptr;
    QToolButton* mCaptureButton = nullptr;
    QCheckBox* mCaptureHideMeCB = nullptr;
    QCheckBox* mCaptureResizeCB = nullptr;
    QCheckBox* mCaptureWithDontShadowCB = nullptr;
    QProgressBar* mCautureProgress = nullptr;
    QGroupBox* mGroupBox4 = nullptr;
    QLineEdit* mExtensionsField = nullptr;
    QLineEdit* mConvertFromField = nullptr;
    QLabel* mExtensionsLabel = nullptr;
    QLabel* mConvertFromLabel = nullptr;
    QLabel* mConvertToLabel = nullptr;
    QLabel* mReductionLabel = nullptr;
    QCheckBox* mReductionCB = nullptr;
    QLabel* mThumbnailLabel = nullptr;
    QCheckBox* mThumbnailCB = nullptr;
    QLineEdit* mReductionSizeField = nullptr;
    QLineEdit* mThumbnailSizeField = nullptr;
    QLabel* mThumbnailPxLabel = nullptr;
    QLabel* mReductionPxLabel = nullptr;
    QVector<class ThumbnailRB*> mThumbnailRB = QVector<class ThumbnailRB*>(3, nullptr);
    QLabel* mThumbDimensionLabel = nullptr;
    QFrame* mSeparator1 = nullptr;
    QFrame* mSeparator2 = nullptr;
    QComboBox* mConvertToMenu = nullptr;
    QLabel* mDimensionLabel = nullptr;
    QVector<class ReductionRB*> mReductionRB = QVector<class ReductionRB*>(3, nullptr);
    QGroupBox* mGroupBox5 = nullptr;
    QGroupBox* mGroupBox6 = nullptr;
    QCheckBox* mThumbnailSquareCB = nullptr;
    QGroupBox* mGroupBox8 = nullptr;
    QLabel* mPDFConvertToLabel = nullptr;
    QLabel* mPDFThumbnailLabel = nullptr;
    QCheckBox* mPDFThumbnailCB = nullptr;
    QLineEdit* mPDFThumbnailSizeField = nullptr;
    QLabel* mPDFThumbnailPxLabel = nullptr;
    QVector<class PDFThumbnailRB*> mPDFThumbnailRB = QVector<class PDFThumbnailRB*>(3, nullptr);
    QLabel* mPDFThumbDimensionLabel = nullptr;
    QComboBox* mPDFConvertToMenu = nullptr;
    QGroupBox* mGroupBox9 = nullptr;
    QLabel* mPDFSizeThumbnailLabel = nullptr;
    QCheckBox* mPDFThumbnailSquareCB = nullptr;
    QTabWidget* mEditorPanel = nullptr;
    QLabel* mUploadWithEntryLabel = nullptr;
    QCheckBox* mUploadWithEntryCB = nullptr;
    QToolButton* mEntryButton = nullptr;
    QVector<class DeployTextFormatRB*> mDeployTextFormatRB =
        QVector<class DeployTextFormatRB*>(2, nullptr);
    QLabel* mFileFormatLabel1 = nullptr;
    QLabel* mFormatLabel1 = nullptr;
    QComboBox* mDefaultStatusMenu = nullptr;
    QLabel* mFileFormatLabel = nullptr;
    QComboBox* mSaveFileExtensionMenu = nullptr;
    QComboBox* mFontMenu = nullptr;
    mutable QStringList mFontRows;
    int mFontRow = 0;
    bool mFontsListed = false;
    QLabel* mFontLabel = nullptr;
    QComboBox* mFontBox = nullptr;
    QLabel* mNewEntry = nullptr;
    QCheckBox* mNewEntryCB = nullptr;
    QLabel* mFormatLabel = nullptr;
    QComboBox* mTextFormatMenu = nullptr;
    QComboBox* mEmptyElementSuffixMenu = nullptr;
    QLabel* mEmptyElementSuffixLabel = nullptr;
    QCheckBox* mShowMetadataCB = nullptr;
    QLabel* mMetadataLabel = nullptr;
    QComboBox* mMetaDataTabMenu = nullptr;
    QLabel* mFormatLabel11 = nullptr;
    QCheckBox* mHTMLToMarkdownCB = nullptr;
    QPlainTextEdit* mTemplateArea = nullptr;
    QVector<class ViewButton*> mViewButton = QVector<class ViewButton*>(8, nullptr);

    // Behaviour state.
    void ShowPanel(int panel);
    void AnimateContentHeight(int height);
    void SetContentHeightNow(int height);
    void SetSaveButtonsEnabled(bool enabled);
    QString RuleCell(int row, int column) const;
    PreferencesBehaviour::ChangeTracker mChanges;
    QVariantAnimation* mHeightAnimation = nullptr;

    QTimer* mSelCheck = nullptr;
    QTimer* mSaveWindowSettings = nullptr;
    QTimer* mUploadDroppedItems = nullptr;
    QTimer* mAppResetIcon = nullptr;
};
