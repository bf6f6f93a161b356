#pragma once

#include "dialogs/InsertionEditor.h"
#include "editor/ClosePrompt.h"
#include "editor/Deploy.h"
#include "editor/DeployRecords.h"
#include "editor/EditEntryLayout.h"
#include "editor/PreviewRender.h"
#include "imagesheet/ImageSheetEditor.h"
#include "metadata/MetadataEditor.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

namespace EntryDates {
struct DateAndTime;
}

class EditorBusyWheel;
class EditorLine;
class EditorMenuButton;
class EditorRoundRect;
class EditorSegments;
class EditorSplitterBand;
class EditorThread;
class MarkdownEditing;
namespace SourceColouring {
class Colourer;
}
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QWebEngineView;
class DataApiClient;
class HttpCancel;
namespace ServerPreview {
struct Outcome;
}
class QPushButton;
class QShortcut;

// The entry editor: one document window per open entry. The entry's Markdown
// body (first line: the title) sits above its extended text in the editor
// column, the preview fills the column on the right, and a 31-point toolbar
// row runs along the top.
//
// The window is a thin shell: the layout of both columns is computed by the
// functions of EditEntryLayout.h, the toolbar pictures by those of
// EditEntryIcons.h, and the window only applies their results. Other parts of
// the program reach into an editor through the public properties and the
// control accessors below (one per control, named like it, always returning
// the same control).
//
// JSON properties are QJsonValue: null stands for "none", otherwise they hold
// an object. Folder and file properties are paths; empty means none.
class EditEntry : public QMainWindow,
                  public MetadataEditor,
                  public ImageSheetEditor,
                  public InsertionEditor {
    Q_OBJECT
public:
    EditEntry();
    ~EditEntry() override;

    // ---- Properties, in declaration order ----
    QString TemporaryFolder;                // the editor's own folder in the working folder
    QString HTMLHeader;                     // template head of every preview page
    QString HTMLFooter;                     // template tail of every preview page
    bool SaveChanges = false;               // changes not in the local document
    int EntryID = 0;                        // id on the server; 0: never deployed
    QJsonValue EntryJSON;                   // the entry object, or null
    QJsonValue APISettings;                 // settings the editor deploys with, or null
    QString SavedFile;                      // the document file, empty while never saved
    std::shared_ptr<DataApiClient> DataAPI; // the editor's own client
    int BlogID = 0;
    QDateTime mSelectedDate;
    bool ResizeColumn = false; // column splitter armed
    double LeftCol = 0.5;
    double RightCol = 0.5;
    bool IsOnline = false;
    bool Uploadable = true;
    bool ToolBarVisible = true;
    QString EntryStatus = QStringLiteral("Draft");
    QPointer<QWidget> ChildWindow; // held weakly: a sheet that is gone leaves null
    QString BlogName;
    QString ViewerMode = QStringLiteral("WebKit");
    QString LastURL;
    double LastClick = 0;
    bool InPreview = false;
    QJsonValue Categories;
    QString LastPreviewText;
    bool InReload = false;
    bool MetadataSaved = false;
    int LastPreviewTime = 0;
    bool SyncOnline = false;
    bool SaveChangesOnline = false;
    bool IsOpend = false;
    bool ActivateThis = true;
    int MetaTabIndex = -1;
    bool UpdateCanceled = false;
    bool ResizeColumnH = false; // body/extended splitter armed
    double EditorUpperCol = 0.8;
    QPointer<QPlainTextEdit> TextAreaInFocus; // the body or extended area that had the focus last
    QString EditField = QStringLiteral("BodyArea");
    // The image insertion sheet, held weakly. The sheet publishes its two
    // preview windows as the properties "ImagePreviewWindow" and
    // "OriginalPreviewWindow" (QWidget*, either may be missing).
    QPointer<QWidget> ImageSheetDialog;
    QString OGImageCF;
    QString OGImageURL;
    QString OGImageID;
    // The creates whose reply never came, until one goes through or the user
    // answers the question of the next deploy; saved with the document.
    std::optional<Deploy::LostCreate> UnansweredCreates;
    QString PageSetupSettings;
    bool IsNewEntry = false;
    bool isExcerpt = false;
    bool IsClosing = false;
    // The deploy IsClosing waits for came from a close question's Save.
    bool CloseSaveAnswered = false;
    int SummaryLevel = 5;
    // Whether the editor has closed; it goes once control is back in the
    // event loop.
    bool Closed() const { return mClosed; }

    // ---- Control accessors, in creation order ----
    QPlainTextEdit* BodyArea() const { return mBodyArea; }
    // The two web views are made on first use (the web engine starts with the
    // first one); the accessors always return them.
    QWebEngineView* HTMLViewerArea();
    QPlainTextEdit* HTMLArea() const { return mHTMLArea; }
    // The status button keeps the text of its chosen row in the property
    // "SelectedRowText"; activation shows the picture of that status.
    EditorMenuButton* StatusBevelButton() const { return mStatusBevelButton; }
    QTimer* APICheck() const { return mAPICheck; }
    QTimer* PVTimer() const { return mPVTimer; }
    QTimer* OffPVTimer() const { return mOffPVTimer; }
    QTimer* RetryTimer() const { return mRetryTimer; }
    EditorLine* Rectangle1() const { return mRectangle1; }
    QTimer* ReloadTimer() const { return mReloadTimer; }
    EditorSegments* ActionsControls() const { return mActionsControls; }
    EditorMenuButton* OtherListBevelButton() const { return mOtherListBevelButton; }
    EditorSegments* SaveControls() const { return mSaveControls; }
    EditorMenuButton* ListBevelButton() const { return mListBevelButton; }
    EditorLine* ListLine() const { return mListLine; }
    EditorSegments* HeadingOffButton() const { return mHeadingOffButton; }
    EditorMenuButton* HeadingBevelButton() const { return mHeadingBevelButton; }
    EditorLine* HeadingLine() const { return mHeadingLine; }
    EditorSegments* ListOffButton() const { return mListOffButton; }
    EditorSegments* OtherListOffButton() const { return mOtherListOffButton; }
    EditorSegments* MetaControls() const { return mMetaControls; }
    EditorSegments* ViewButton() const { return mViewButton; }
    EditorSegments* HTMLViewButton() const { return mHTMLViewButton; }
    EditorLine* OtherListLine() const { return mOtherListLine; }
    EditorLine* StatusLine() const { return mStatusLine; }
    EditorSegments* ShareOffButton() const { return mShareOffButton; }
    EditorRoundRect* DateRoundRectangle() const { return mDateRoundRectangle; }
    QLineEdit* YMDField() const { return mYMDField; }
    QLineEdit* HMSField() const { return mHMSField; }
    QLabel* ResetDate() const { return mResetDate; }
    // The clock the date fields mean, beside them ("+09:00").
    QLabel* DateZone() const { return mDateZone; }
    EditorSegments* PreViewButton() const { return mPreViewButton; }
    EditorSegments* StatusOffButton() const { return mStatusOffButton; }
    QPlainTextEdit* MoreArea() const { return mMoreArea; }
    EditorLine* EditorSeparator() const { return mEditorSeparator; }
    EditorSplitterBand* ResizeCanvasH() const { return mResizeCanvasH; }
    EditorBusyWheel* DeployProgressWheel() const { return mDeployProgressWheel; }
    EditorLine* ViewSeparator() const { return mViewSeparator; }
    EditorSplitterBand* ResizeCanvas() const { return mResizeCanvas; }
    QPlainTextEdit* PrintTextArea() const { return mPrintTextArea; }
    QTimer* TextChecker() const { return mTextChecker; }
    EditorThread* HTTPThread() const { return mHTTPThread; }

    // The Markdown editing of the two text areas: their histories and commands.
    MarkdownEditing* Editing() const { return mEditing; }

    // Whether the web views exist yet (tests and the layout ask without making them).
    bool HasWebViews() const { return mHTMLViewerArea != nullptr; }
    // The window's content area, in which all geometry is given.
    QWidget* Content() const { return mContent; }
    int ContentWidth() const;
    int ContentHeight() const;
    // Sizes the window so that its content area is width x height.
    void SetContentSize(int width, int height);

    // ---- Lifecycle ----
    void Event_Open();
    void Event_Activate();
    void Event_Deactivate();
    void Event_Minimize();
    void Event_Moved() {}
    void Event_Resizing();
    void Event_Resized();
    // The close prompts; true keeps the window open.
    bool Event_CancelClose();
    void Event_Close();
    void APICheck_Action();

    // ---- Panes and splitters ----
    void SetWindowProp();
    void SetBodyHeight();
    void TogglePanels(bool visible);
    // The window's pointer events, in content coordinates.
    void Event_PointerMove(int x, int y);
    bool Event_PointerDown(int x, int y);
    void Event_PointerDrag(int x, int y);
    void Event_PointerExit() {}
    bool ResizeCanvas_PointerDown(int x, int y);
    void ResizeCanvas_PointerDrag(int x, int y);
    void ResizeCanvas_DoubleClick(int x, int y);
    void ResizeCanvas_PointerEnter();
    void ResizeCanvas_PointerExit();
    bool ResizeCanvasH_PointerDown(int x, int y);
    void ResizeCanvasH_PointerDrag(int x, int y);
    void ResizeCanvasH_DoubleClick(int x, int y);
    void ResizeCanvasH_PointerEnter();
    void ResizeCanvasH_PointerMove(int x, int y);
    // The layout state the geometry functions work on, and the rectangles
    // last applied.
    EditorLayout::State LayoutState() const;
    const EditorLayout::Geometry& Geometry() const { return mGeometry; }

    // ---- Toolbar icon state ----
    void SetIcons();
    void SetIconsOff() {}

    // ---- Menus ----
    void AddMenuHandlers();
    void Event_EnableMenuItems();

    // ---- Menu handlers (each returns true: handled) ----
    bool _FileSave_Action();
    bool _FileDeployEntry_Action();
    bool _FileClose_Action();
    bool _EditUndo_Action();
    bool _EditRedo_Action();
    bool _FileSaveAs_Action();
    bool _PanelsHide_Action();
    bool _PanelsShow_Action();
    bool _MarkdownHeadingH1_Action();
    bool _MarkdownHeadingH2_Action();
    bool _MarkdownHeadingH3_Action();
    bool _MarkdownHeadingH4_Action();
    bool _MarkdownHeadingH5_Action();
    bool _MarkdownHeadingH6_Action();
    bool _MarkdownStrong_Action();
    bool _MarkdownUnorderedList_Action();
    bool _MarkdownOrderedList_Action();
    bool _MarkdownCode_Action();
    bool _MarkdownEscape_Action();
    bool _MarkdownUnescape_Action();
    bool _MarkdownBlockquote_Action();
    bool _MarkdownLink_Action();
    bool _MarkdownImage_Action();
    bool _MarkdownCapture_Action();
    bool _FileMetadata_Action();
    bool _FileCalendar_Action();
    bool _FileStatusDraft_Action();
    bool _FileStatusFuture_Action();
    bool _FileStatusPublish_Action();
    bool _FileEditEntry_Action();
    bool _MarkdownChangeViewer_Action();
    bool _FileSaveEditorSetting_Action();
    bool _MarkdownStrikethrough_Action();
    bool _MarkdownInlineCode_Action();
    bool _MarkdownComment_Action();
    bool _EditFind_Action();
    bool _EditFindNext_Action();
    bool _FileViewPage_Action();
    bool _FilePreview_Action();
    bool _FilePreviewInBrowser_Action();
    bool _PanelsShowBody_Action();
    bool _PanelsShowExtended_Action();
    bool _PanelsShowBodyExtended_Action();
    bool _PanelsToggleBodyExtended_Action();
    bool _FilePageSetup_Action();
    bool _FilePrint_Action();
    bool _MarkdownURLEncode_Action();
    bool _MarkdownLowercase_Action();
    bool _MarkdownUppercase_Action();
    bool _MarkdownTitlecase_Action();
    bool _MarkdownHTMLEncode_Action();
    bool _MarkdownSelectColor_Action();
    bool _MarkdownTableEditor_Action();
    bool _EditPasteAsTable_Action();

    // ---- Deploy (EditEntryDeploy.cpp) ----
    // Starts a deploy; refused with a beep while one is pending. The reply
    // comes back through EntryUpdated_Action.
    void UpdateEntry();
    // The reply of the request that `sent` went out with.
    void EntryUpdated_Action(const QJsonObject& reply, const QJsonObject& sent, bool isNew);
    // The server's entry is newer than the one this editor last had, or
    // this editor knows no version of it (`versionKnown` false: a document
    // without the entry's modified date): the update was not sent; asks
    // whether to overwrite, open the server's version in a new editor, or
    // cancel. Cancelled (the deploy's own cancel, read when this runs):
    // nothing is asked.
    void ServerNewer_Action(const QJsonObject& serverEntry, bool versionKnown, bool cancelled);
    // The blog's clock could not be learned before a typed date would go,
    // or the deploy was cancelled while it was asked for: nothing was sent;
    // asks (unless cancelled) whether to send it in the machine's clock.
    void BlogClockUnknown_Action(const QJsonObject& site, bool cancelled);
    // A create whose reply never came may have made the entries `found`
    // (newest first), or one whose reply came made those of them whose ids
    // are `made` and the document was not saved with them: the new create
    // was not sent; asks whether to update the newest of them or create
    // another, naming every one (unless cancelled).
    void CreateFound_Action(const QList<QJsonObject>& found, const QList<int>& made,
                            bool cancelled);
    // A create was not sent: the look-up for what an earlier create may
    // have made failed (its records stay for the next deploy), the sign-in
    // failed, or its record could not be written. `detail` says which and why.
    void NotDeployed_Action(const QString& detail, bool cancelled);
    // The steps before a create stopped it (DeployRecords::Create): asks
    // about what was found, or says why nothing was sent.
    void CreateStopped_Action(const DeployRecords::CreateOutcome& outcome, bool cancelled);
    // Ends the deploy under way at once (Escape, the button beside the busy
    // wheel): nothing more is sent, no message comes, and the text and its
    // marks stay as they are. A create it cut off may have been made: the
    // next deploy looks for it.
    void CancelDeploy();
    bool DeployCancellable() const { return mDeployCancel != nullptr; }
    QPushButton* CancelDeployButton() const { return mCancelDeployButton; }
    // Every deploy reply starts here: the worker is joined, the busy wheel
    // stops and the gate may let the next deploy go.
    void EndDeployRun();
    // A close (or quit) that waited for this editor's deploy: after a deploy
    // that went through the editor closes, asking what is still due, and a
    // quit held by it goes on; otherwise the close and the quit are off.
    void CloseAfterDeploy(bool deployed);
    // The close waits for the deploy under way or just started;
    // `answeredSave`: a close question's Save started it, which stands for
    // the document too.
    void HoldCloseForDeploy(bool answeredSave = false);
    void SaveControls_Action(int index);
    bool DeployPending() const { return mDeployGate.Pending(); }

    // ---- Local save (EditEntrySave.cpp) ----
    // Saves the entry to its document, or to a file chosen in the save dialog
    // (always with saveAs); true when a file was written.
    bool SaveFile(bool saveAs);
    // The date of the date fields as the Data API writes it; "" when neither
    // the fields nor the editor hold a date.
    QString BuildDate();

    // ---- Status controls (EditEntryStatus.cpp) ----
    void StatusBevelButton_Open();
    // The user chose a row of the status menu.
    void StatusBevelButton_Action(int row);
    void StatusBevelButton_PointerEnter();
    void StatusBevelButton_PointerExit();
    void StatusOffButton_Action() {}
    // Shows a status row (Draft 0, Publish 1, Future 2) on the status menu
    // button and its placeholder; the status itself is not changed.
    void SetStatusRow(int row);
    // The status the menu button's chosen row names: "Draft", "Publish" or "Future".
    QString StatusOfRow() const;

    // ---- MetadataSheet sheet, date picker and date fields (EditEntryMetadata.cpp) ----
    void ShowMetadata(bool deploy);
    void ShowCal();
    void StatusChange(const QString& status) override;
    void SetAuthoredOn();
    // The clock the date fields show and the deploy sends, in seconds east of
    // UTC: the one of the entry's date (a server's date carries its blog's),
    // else the blog's as this session has seen it, else the machine's.
    int DateOffset() const;
    // Shows `date` in the date fields and keeps it, without marking a change.
    void ShowDateQuietly(const QDateTime& date);
    // The blog's clock became known (`offset` seconds east of UTC): the
    // editor's date is shown in it from now on. A date the user set while
    // the machine's clock stood in for the blog's keeps its wall time (the
    // fields always mean the blog's clock); any other keeps its moment.
    void TakeBlogClock(int offset);
    // Whether the date fields show the machine's clock because the blog's is
    // not known (yet, or the server gives none).
    bool ClockGuessed() const;
    // The zone beside the date fields, and its note when it is the machine's.
    void ShowDateZone();
    // A date of the entry as the questions and sheets show it: in the
    // editor's clock, followed by that clock ("2026-12-29 10:15:00 (UTC+09:00)").
    QString DateWithZone(const QDateTime& date) const;
    static QString DateToYMD(const QDateTime& date);
    static QString DateToHMS(const QDateTime& date);
    void YMDField_TextChange();
    // Return in the date field, or the focus leaving it: a whole date and
    // time typed there goes to the two fields.
    void YMDField_EditEnded();
    void ShowSplitDate(const EntryDates::DateAndTime& split);
    // Emptied date fields: whether the writer deploys without a date.
    bool DeployWithoutDate();
    // Why the date fields cannot be sent.
    QString DateRefusal() const;
    void HMSField_TextChange();
    // The "@" label's menu: its one item resets the date fields to now.
    bool ResetDate_ConstructContextualMenu(QMenu* menu);
    void ResetDate_ContextualMenuAction();
    void MetaControls_Open();
    void MetaControls_Action(int index);
    // Builds DataAPI afresh from APISettings when they hold an account, a
    // script path and a blog; otherwise keeps the client there is.
    void InitAPI();
    // The body without its title line, as HTML.
    QString getHTML();

    // ---- Live preview, source view, server preview (EditEntryPreview.cpp) ----
    // Renders the edited area (the body while none had the focus): the page
    // into the rendered viewer, or the HTML into the source view while that
    // is shown. At most one render runs; once the window is open, the next
    // starts only when the last one's page is shown and as long again has
    // passed as that render took (at most a second): slow renders leave the
    // worker and the page idle half of the time, fast ones follow each key. A
    // refused call arms RetryTimer for the time that is left.
    // The conversion and the files are done on a worker thread: the result is
    // the address of the page (empty when refused, for the source view, or
    // when no folder could be had), and PreviewRendered tells when the render
    // has ended. The viewer loads the first page of its folder; later renders
    // replace that page's content in place, so it is never blanked and
    // never navigates (PreviewShown tells when it shows the new content).
    QString SetPreview();
    // While an opener fills a new editor from a document, renders wait: the
    // first page the viewer loads is the document's, not the template's.
    // EntryEditors::SetPreview ends the hold.
    bool RendersHeld = false;
    // The entry object's excerpt, extended text, keywords and date filled into
    // their placeholders of `text`; `flag` is not read.
    QString BuildMTML(const QString& text, bool flag) const;
    // Whether the edited area's text differs from the text last shown.
    bool PreviewTextChanged() const;
    void HTMLViewerArea_DocumentBegin();
    void HTMLViewerArea_DocumentComplete();
    void PVTimer_Action();
    void OffPVTimer_Action();
    void RetryTimer_Action();
    void ReloadTimer_Action();
    void TextChecker_Action();
    void HTMLViewButton_Action(int index);

    // The server's preview of the entry as it stands in the editor: in the
    // preview sheet, or (inBrowser, or Alt held when the reply is in) in the
    // browser.
    // Starts the server's preview and returns; the page opens (or the reason
    // there is none is said) once the administration script has answered.
    void BuildEntryPreview(bool inBrowser);
    bool PreviewPending() const { return mPreviewPending; }
    SourceColouring::Colourer* SourceColourer() const { return mColourer; }

    // What the metadata sheet and the date picker see of the editor.
    QWidget* EditorWindow() override;
    QJsonValue EntryObject() const override;
    void SetEntryObject(const QJsonObject& entry) override;
    int ServerEntryID() const override;
    int EntryBlogID() const override;
    QString StatusWord() const override;
    QDateTime AuthoredOn() const override;
    void SetAuthoredOnDate(const QDateTime& date) override;
    bool CanDeploy() const override;
    int RememberedTab() const override;
    void SetRememberedTab(int tab) override;
    int RememberedSummaryLevel() const override;
    void SetRememberedSummaryLevel(int level) override;
    QJsonValue KnownCategories() const override;
    void SetKnownCategories(const QJsonValue& categories) override;
    void SetChildWindow(QWidget* window) override;
    void SetMetadataSaved() override;
    void CancelWaitingDeploy() override;
    QString DateFieldText() const override;
    QString TimeFieldText() const override;
    void SetDateFieldText(const QString& text) override;
    void SetTimeFieldText(const QString& text) override;
    QString DateZoneText() const override;
    QString ExtendedText() const override;
    void SetExtendedText(const QString& text) override;
    void ShowStatusRow(int row) override;
    void ShowBusy(bool busy);
    // What the close questions go by, and the modified mark that follows them.
    ClosePrompt::State CloseState() const;
    void ShowModifiedMark();
    // A close asked for while a deploy runs says that it waits for it.
    void ShowClosingNote();
    QWidget* ClosingNote() const { return mClosingNote; }
    void CheckSpelling(QPlainTextEdit* area) override;
    void MarkChanged() override;
    void DeployEntry() override;
    QString EntryHTML() override;
    std::shared_ptr<DataApiClient> FreshClient() override;

    // What the image insertion sheet sees of the editor (EditorWindow above).
    QPlainTextEdit* FocusedTextArea() override;
    int SheetBlogID() const override;
    QString EditorEndpoint() const override;
    void SetOGImage(const QString& url, const QString& assetID) override;
    void SetImageSheetDialog(QWidget* sheet) override;

    // What the insertion dialogs see of the editor besides the above
    // (EditEntryDialogs.cpp).
    bool EditorAction() override;
    bool ReplaceSelection(const QString& text) override;
    AroundSelection TextAroundSelection() const override;
    void RefreshPreview() override;

    // The names the 54 handlers are bound under, in binding order.
    static const QStringList& MenuHandlerNames();

    // The window's backing scale factor, and a picture as the toolbar shows it.
    qreal ScalingFactor() const;
    QPixmap GetIcon(const QPixmap& picture) const { return picture; }

signals:
    // A render ended: the address loaded, or empty (source view, failure).
    void PreviewRendered(const QString& address);
    // The rendered viewer shows a render's page: loaded, or its content
    // replaced in place.
    void PreviewShown();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void ConnectMetadataControls();
    void ConnectDeployControls();
    void ConnectStatusControls();
    void ApplyGeometry();
    void ApplyLocks();
    void SetCursorShape(Qt::CursorShape shape);
    void ShowImagePreviews(bool visible);
    QWebEngineView* MakeWebView(QWebEngineView*& slot, const QRect& place);
    // Binds the editing to the text areas, the toolbar and the menu items.
    void SetUpEditing();
    // The preview's timers, buttons and viewers (EditEntryPreview.cpp).
    void ConnectPreviewControls();
    void SetUpViewer(QWebEngineView* view);
    QString RenderPreview(bool restarted);
    // Loads a page of TemporaryFolder made with the current head and tail.
    void LoadPage(const QString& address);
    // Puts mPendingPage into the loaded page in place of its content.
    void ReplaceShownPage();
    // Shows why a render's page could not be written, in place of the page.
    void ShowWriteFailure(const QString& error);
    // A new TemporaryFolder in the working folder; where it cannot be made (a
    // read-only or full cache disk) "", the viewer says why and the
    // application says it once.
    QString NewTemporaryFolder();
    // The page of mLoadingURL is in place (its document parsed, whatever it
    // still fetches), or failed to load.
    void PageLoadEnded(bool loaded);
    // A navigation that the page's own script began while it loaded, and the
    // guard refused, can take the end of the page's load with it: the web
    // engine then tells of the refused one alone. The document tells instead,
    // once it is the page's and parsed (asked again until then, while the
    // page of `address` is still the one loading).
    void AskWhetherPageLoaded(const QString& address);

    QWidget* mContent = nullptr;
    EditorLayout::Geometry mGeometry;
    struct Locked {
        QPointer<QWidget> Control;
        QRect Place; // at an 800 x 600 content area
        int Locks;
    };
    QList<Locked> mLocked;
    bool mBackgroundDrag = false;
    bool mClosed = false;

    QPlainTextEdit* mBodyArea = nullptr;
    QWebEngineView* mHTMLViewerArea = nullptr;
    QPlainTextEdit* mHTMLArea = nullptr;
    QString mSourceText; // what the last render put into mHTMLArea
    EditorMenuButton* mStatusBevelButton = nullptr;
    QTimer* mAPICheck = nullptr;
    QTimer* mPVTimer = nullptr;
    QTimer* mOffPVTimer = nullptr;
    QTimer* mRetryTimer = nullptr;
    EditorLine* mRectangle1 = nullptr;
    QTimer* mReloadTimer = nullptr;
    EditorSegments* mActionsControls = nullptr;
    EditorMenuButton* mOtherListBevelButton = nullptr;
    EditorSegments* mSaveControls = nullptr;
    EditorMenuButton* mListBevelButton = nullptr;
    EditorLine* mListLine = nullptr;
    EditorSegments* mHeadingOffButton = nullptr;
    EditorMenuButton* mHeadingBevelButton = nullptr;
    EditorLine* mHeadingLine = nullptr;
    EditorSegments* mListOffButton = nullptr;
    EditorSegments* mOtherListOffButton = nullptr;
    EditorSegments* mMetaControls = nullptr;
    EditorSegments* mViewButton = nullptr;
    EditorSegments* mHTMLViewButton = nullptr;
    EditorLine* mOtherListLine = nullptr;
    EditorLine* mStatusLine = nullptr;
    EditorSegments* mShareOffButton = nullptr;
    EditorRoundRect* mDateRoundRectangle = nullptr;
    QLineEdit* mYMDField = nullptr;
    QLineEdit* mHMSField = nullptr;
    QLabel* mResetDate = nullptr;
    QLabel* mDateZone = nullptr;
    EditorSegments* mPreViewButton = nullptr;
    EditorSegments* mStatusOffButton = nullptr;
    QPlainTextEdit* mMoreArea = nullptr;
    EditorLine* mEditorSeparator = nullptr;
    EditorSplitterBand* mResizeCanvasH = nullptr;
    EditorBusyWheel* mDeployProgressWheel = nullptr;
    EditorLine* mViewSeparator = nullptr;
    EditorSplitterBand* mResizeCanvas = nullptr;
    QPlainTextEdit* mPrintTextArea = nullptr;
    QTimer* mTextChecker = nullptr;
    EditorThread* mHTTPThread = nullptr;
    Deploy::Gate mDeployGate;
    // Counts the edits of text, date, status and metadata; a deploy notes the
    // count it was sent at, so its reply can tell what changed meanwhile.
    quint64 mChangeCount = 0;
    quint64 mChangeCountSent = 0;
    // The date was set by the user (typed, picked), not only shown.
    bool mDateTyped = false;
    // The user chose to overwrite a newer version on the server: the next
    // update goes without comparing.
    bool mOverwriteNewer = false;
    // The user chose to send the typed date in the machine's clock, the
    // blog's being unknown: the next deploy only.
    bool mMachineClockChosen = false;
    QDateTime mSentAt; // when the last request went (UTC)
    // The deploy under way ends through this (null while none can be cancelled).
    std::shared_ptr<HttpCancel> mDeployCancel;
    QPushButton* mCancelDeployButton = nullptr;
    QShortcut* mCancelDeployKey = nullptr;
    // An update whose reply never came (what was sent): a change on the server
    // that holds its text is this editor's own.
    std::optional<QJsonObject> mUnansweredUpdate;
    QString mDeployServer; // the endpoint the last deploy went to
    // The records on disk (platform/UnansweredWrites.h) of the deploy under
    // way: the earlier creates its look-up settles, and its own create's,
    // written before it went.
    QStringList mEarlierCreateRecords;
    std::optional<UnansweredWrites::Record> mCreateRecord;
    // The record of the entry this editor's last create made, kept until its
    // document holds the entry's id or the editor closes.
    std::optional<UnansweredWrites::Record> mMadeRecord;
    // A save wrote a document that holds the entry's id: that record goes.
    void SettleMadeRecord(bool entryDocument);
    bool mPreviewPending = false;
    void ShowServerPreview(const ServerPreview::Outcome& outcome, bool inBrowser,
                           const QString& memoryKey);
    void EndCancellable();
    // The busy wheel and its Cancel button where the layout puts them.
    void PlaceCancelDeployButton();
    QPointer<QWidget> mClosingNote;
    QWidget* mBusyCorner = nullptr; // the menu bar's corner, once they needed it
    int mBusyCornerHeight = 0;
    QElapsedTimer mDeployClock; // started with the window
    MarkdownEditing* mEditing = nullptr;
    SourceColouring::Colourer* mColourer = nullptr;
    QString mRenderedText;      // the text the last page was made from
    quint64 mPreviewSerial = 0; // makes every page address new
    // The page in the rendered viewer is a render's page of TemporaryFolder:
    // the next render replaces its content in place.
    QString mShownFolder;
    QString mShownHeader, mShownFooter;  // the head and tail of the page shown
    bool mPageLoaded = false;            // that page is in place
    bool mPageLoading = false;           // that page is loading
    QString mLoadingURL;                 // from this address
    bool mRenderRunning = false;         // a render's work runs on the worker
    bool mViewerGoing = false;           // the editor is deleting its viewer
    QString mShownPage;                  // the page the viewer shows or is given
    QString mViewerPage;                 // the page the viewer holds
    QString mPendingPage;                // a render's page to put into it once loaded
    bool mPendingAnchored = false;       // that page shows the anchor
    PreviewRender::Patch mPendingChange; // what changed in it from mPendingChangeFrom
    QString mPendingChangeFrom;
    bool mShowing = false;         // a render's page is on its way to the viewer
    bool mRenderWhenShown = false; // a render asked for waits for that page to show
    QElapsedTimer mRenderClock;    // since the last render began
    QElapsedTimer mShownClock;     // since the last render's page was shown
    qint64 mRenderMs = 0;          // how long the last render took, up to its page shown
};
