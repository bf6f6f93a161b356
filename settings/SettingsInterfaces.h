#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

// The two seams between the widget-free settings store and the windows.
//
//   SettingsHost            implemented by the application (app/): message
//                           boxes, the settings window, beep, quit, and the
//                           windows a save reaches (entry list, asset manager,
//                           open entry editors).
//   SettingsWindowControls  implemented by the settings window (preferences/):
//                           read and set its controls by the control names the
//                           design gives them ("EndpointField", "ReductionRB",
//                           "Pathsbox", ...).
//
// Everything runs on the main thread. The store never keeps a pointer to
// either object beyond the call it was given it for.

class SettingsWindowControls;

namespace SettingsStore {

// The window a message box is shown over (as a window-modal sheet).
enum class MsgParent {
    None,           // no parent: an application-modal box
    SettingsWindow, // the single settings window
    EntryList,      // the entry list window
    AssetManager,   // the image asset manager window
};

// The button the user pressed; identified by the button, not by its caption.
enum class MsgAnswer { Action, Cancel, Alternate };

// One message box, as App::MessageBox shows it.
struct MsgRequest {
    MsgParent Parent = MsgParent::None;
    QString Message;
    QString Explanation;
    QString ActionCaption = QStringLiteral("OK");
    bool ShowCancel = false;
    // "Cancel" is shown as the localized kButtonCancel.
    QString CancelCaption = QStringLiteral("Cancel");
    QString AlternateCaption; // shown only when not empty
    bool Caution = false;     // caution icon, else the note icon
};

// What the editors' body and extended areas get when the font settings change.
struct EditorFont {
    QString Family;         // "System" for the desktop's default font, else a font name
    double Size = 0;        // 0: the desktop's default size
    double LineHeight = 17; // 17 with the default size, 0 (automatic) with a given size
};

// What the entry list is pointed at after a save changed the blog.
struct EntryListReload {
    QString Title;    // kListEntries + " - " + blog name
    int BlogID = 0;   // numeric value of App::BlogID
    QString BlogName; // App::BlogName
    QString EndPoint; // App::Endpoint
    // The list then clears InSearchString and loads: offset 0, page size 50,
    // not brought forward, no search text (EntryListWindow.ListEntries(0, 50, false, "")).
    int Offset = 0;
    int PageSize = 50;
};

} // namespace SettingsStore

// Implemented by the application object (app/). The settings store calls it to
// talk to the user and to reach windows it must not know.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    // Shows a modal message box (App::MessageBox) and returns the pressed button.
    virtual SettingsStore::MsgAnswer MessageBox(const SettingsStore::MsgRequest& request) = 0;

    // Shows a plain application-modal message box with one OK button and waits;
    // `detail` ("" for none) is shown below the text.
    virtual void ShowPlainMessage(const QString& text, const QString& detail) = 0;

    // Sounds the system beep.
    virtual void Beep() = 0;

    // Quits the application through its normal quit steps (may return first;
    // the store does nothing more after calling it).
    virtual void Quit() = 0;

    // Returns the single settings window (Preferences::Instance()), creating it
    // when missing (creation fills it through SettingsStore::ReadPreferencesIntoWindow),
    // and shows it. Returns nullptr only when no window can be made.
    virtual SettingsWindowControls* ShowSettingsWindow() = 0;

    // The entry list window (App::ListWindowRef != 0) and the image asset
    // manager (App::ListImageWindowRef != 0): open? and close them.
    virtual bool IsEntryListOpen() const = 0;
    virtual void CloseEntryList() = 0;
    virtual bool IsAssetManagerOpen() const = 0;
    virtual void CloseAssetManager() = 0;

    // For every entry editor listed in the Window menu, in menu order: sets the
    // text font, size and line height of BodyArea and MoreArea, then re-applies
    // each area's text keeping its selection start and length (so the editor's
    // own text-change handling runs as for any change of its text).
    virtual void ApplyEditorFont(const SettingsStore::EditorFont& font) = 0;

    // For every entry editor listed in the Window menu whose BlogID, as decimal
    // text, equals `blogID` (ignoring case): sets its OGImageCF to `basename`.
    virtual void ApplyOgImageField(const QString& blogID, const QString& basename) = 0;

    // The entry list (open): sets its title, BlogID, BlogName, EndPoint, clears
    // InSearchString and starts loading the page given.
    virtual void ReloadEntryList(const SettingsStore::EntryListReload& reload) = 0;

    // After a save whose reread changed the endpoint, the user name, the
    // password or the API version: every client made from the earlier
    // settings (the shared one, the image asset manager's) is replaced, so no
    // window reaches the old server, or the old account, again.
    virtual void ServerSettingsChanged() = 0;
};

// Implemented by the settings window (preferences/). Controls are named as the
// window names them; control arrays (the radio groups "ReductionRB",
// "ThumbnailRB", "PDFThumbnailRB", "CaptureModeRB", "DeployTextFormatRB") by
// their array name. Setting a value from here must raise the control's change
// handler synchronously, exactly as a user's change does (BlogNameMenu's
// handler puts the row tag into BlogIDField and the og:image basename into
// OgImageCFField; see SettingsStore::OgImageBasenameFor).
//
// Controls the store reads or sets:
//   text fields / area: EndpointField UserNameField PasswordField APIVersionField
//     BlogIDField ExtensionsField ConvertFromField ReductionSizeField
//     ThumbnailSizeField AdminCGIField OgImageCFField CaptureBasenameField
//     PDFThumbnailSizeField TemplateArea, and the combo box FontBox (its text)
//   check boxes: ReductionCB ThumbnailCB CaptureResizeCB autoRenameIfExistsCB
//     normalizeOrientationCB CaptureAddTSCB HTMLToMarkdownCB
//     CaptureWithDontShadowCB ThumbnailSquareCB PDFThumbnailCB
//     PDFThumbnailSquareCB UploadWithEntryCB NewEntryCB ShowMetadataCB
//     CaptureHideMeCB
//   radio groups: ReductionRB ThumbnailRB PDFThumbnailRB CaptureModeRB
//     DeployTextFormatRB
//   pop-up menus: ConvertToMenu FormatMenu PDFConvertToMenu
//     SaveFileExtensionMenu TextFormatMenu DefaultStatusMenu FontMenu
//     EmptyElementSuffixMenu MetaDataTabMenu BlogNameMenu
//   list box: Pathsbox (three columns: label, extensions, path)
class SettingsWindowControls {
public:
    virtual ~SettingsWindowControls() = default;

    // Text fields, the text area and the combo box's text; returned unchanged
    // (no trimming).
    virtual QString ControlText(const QString& control) const = 0;
    virtual void SetControlText(const QString& control, const QString& text) = 0;

    // Check boxes: true only when checked (a mixed state reads false).
    virtual bool IsChecked(const QString& control) const = 0;
    virtual void SetChecked(const QString& control, bool checked) = 0;

    // Radio groups: the first selected member in member order, -1 for none;
    // selecting a member deselects the others.
    virtual int SelectedMember(const QString& group) const = 0;
    virtual void SelectMember(const QString& group, int member) = 0;

    // Pop-up menus and the list box: the selected row (-1 for none), the rows.
    virtual int ListIndex(const QString& control) const = 0;
    virtual void SetListIndex(const QString& control, int row) = 0;
    virtual int RowCount(const QString& control) const = 0;
    // The text of a cell; a pop-up menu has only column 0.
    virtual QString CellText(const QString& control, int row, int column = 0) const = 0;
    virtual void DeleteAllRows(const QString& control) = 0;
    // Appends a row with its cells (one for a pop-up menu) and its tag.
    virtual void AddRow(const QString& control, const QStringList& cells,
                        const QJsonValue& tag = QJsonValue()) = 0;

    // The window's BlogsJSON: the blog list of the current endpoint, or null
    // (QJsonValue::Null / Undefined) when none is known.
    virtual QJsonValue BlogsJSON() const = 0;
    virtual void SetBlogsJSON(const QJsonValue& blogs) = 0;
};
