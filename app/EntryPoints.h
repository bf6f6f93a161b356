#pragma once

#include "settings/SettingsInterfaces.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

// What the entry-list command hands the entry list when it opens it.
struct EntryListRequest {
    QString Title;    // kListEntries + " - " + blog name
    int BlogID = 0;   // numeric value of App::BlogID (0 when it holds no number)
    QString BlogName; // App::BlogName
    QString EndPoint; // App::Endpoint
};

// What a converter script is given: a file that it reads in place, or a text
// that is written to a temporary file first.
struct ConversionSource {
    bool IsFile = false;
    QString Path; // the file
    QString Text; // the text
    static ConversionSource FromFile(const QString& path) { return {true, path, QString()}; }
    static ConversionSource FromText(const QString& text) { return {false, QString(), text}; }
};

// What a converter gives back: the converted text, or a failure with a message
// for the user (and then no text).
struct ConversionResult {
    bool OK = false;
    QString Text;
    QString Error;
};

// The end of a screen capture: the capture file, or an empty text when none
// came (the user cancelled, or the capture failed and the user was told why).
// It is called exactly once, on the main thread, from the event loop (never
// from within the call that started the capture).
using CaptureDone = std::function<void(const QString& file)>;

// One upload run: the files are prepared (conversion, reduction, thumbnails),
// uploaded one after another off the main thread, reported, and, with
// CreateEntry, their markup goes into the editor or into a new entry.
struct UploadRequest {
    QStringList Files;
    // The editor whose focused text area gets the markup (then CreateEntry
    // counts as set); none: a new entry when CreateEntry is set.
    QPointer<QWidget> Editor;
    bool CreateEntry = false;
    // The blog that gets the uploads, as decimal text; "0": App::BlogID.
    QString BlogID = QStringLiteral("0");
    // Text of the links to uploads that are not images (empty: their names).
    QString LinkText;
    // The image asset manager that asked for the run: its messages open there.
    QPointer<QWidget> ImageManager;
    // Only pictures are taken: a file that no reader takes for one is not
    // sent, and its line says why, as for a picture that cannot be prepared.
    bool PicturesOnly = false;
    // Runs on the main thread when the run starts (a run asked for during
    // another one starts after it): the caller shows its progress here.
    std::function<void()> Started;
    // Runs on the main thread once the run has ended (also after an error or
    // when the settings are incomplete), after EndUpload.
    std::function<void()> Finished;
    // For a run with no entry to put its markup into: called on the main
    // thread once the uploads are done, when anything went up, with the result
    // records (thumbnails paired with their files) and the markup an entry
    // would get. What it returns ends the run's completion message.
    std::function<QString(const QStringList& records, const QString& markup)> Uploaded;
};

// One prepared file for UploadFile.
struct UploadFileRequest {
    QString File;       // the local file
    QString UploadPath; // the folder on the site; empty sends none
    QString FileName;   // the name it is sent under; empty: its own name
    QString BlogID;     // decimal text; empty or "0": App::BlogID
    QString Label;      // the asset's label; empty sends none
};

// The outcome of UploadFile. Asset: the server's asset object (it has "url").
// Otherwise Error holds the server's error object ("code", "message"), or,
// when no request could be made (incomplete settings, an unreadable file),
// code "0" and the reason. ErrorLine is the one line a user is shown:
// "An Error Occurred while uploading a.png. : 500 : Unknown".
struct UploadFileResult {
    bool Uploaded = false;
    QJsonObject Asset;
    QJsonObject Error;
    QString ErrorLine;
    // False when the asset came back but its address did not answer.
    bool AddressAnswered = true;
};

// The server entry an editor is linked to: what tells whether an open editor
// already shows an entry of the entry list.
struct EditorEntryLink {
    int BlogID = 0;
    int EntryID = 0;
    std::optional<QString> Endpoint; // "Endpoint" of the editor's settings; none without them
};

// An entry fetched from the server, ready for a new editor: its texts already
// converted and placed, the title selected.
struct ServerEntryFill {
    QJsonObject Entry; // the server's entry object, kept as it came
    QString BodyText;  // the whole body text area: title line, then the body
    int TitleStart = 0;
    int TitleLength = 0;
    QString More;
    int EntryID = 0;
    QString Date; // the server's date text
    QString Status;
    std::optional<QString> OGImageID; // none: the editor keeps its own
    std::optional<QString> OGImageURL;
};

// How an editor opens the link-and-image dialog: a new link over the
// selection, or the Markdown link or image found under a double-click.
struct LinkDialogOpening {
    bool Image = false;         // an image found in the text (else a link)
    QString Label;              // link text or alternative text
    std::optional<QString> URL; // none: the dialog's own "http://"
    bool LinkTextCue = false;   // the label's cue is "Link Text"
    bool HideUpload = false;
    QString OtherServer; // the editor's server, not the current one: Upload says so
};

// A table pasted into the table editor: the rows of cells as split, the
// number of rows and the largest number of cells of a row.
struct TableEditorOpening {
    QList<QStringList> Rows;
    int RowCount = 0;
    int ColumnCount = 0;
};

// The window entry points. The application never includes a window's header:
// each window library fills its entry points once at start-up (its
// Register...() function, called from main). An entry point that is still
// empty makes its command do nothing.
struct AppEntryPoints {
    // The settings window. Instance: the single window, created (visible) when
    // missing. Existing: the window or null.
    std::function<QWidget*()> PreferencesInstance;
    std::function<QWidget*()> PreferencesExisting;
    // After an error reached the event loop while the settings window is in
    // use: hides its connection-test and blog-list progress bars and ends the
    // upload display (EndUpload with no file and blog id "0").
    std::function<void()> PreferencesResetProgress;
    // Shows the settings window (created when missing) at the panel of the
    // toolbar button with this name, in front.
    std::function<void(const QString& panel)> ShowPreferencesPanel;

    // Entry editors and documents.
    // App::NewEntry: a new editor (false: a new entry from the template).
    std::function<QWidget*(bool forDocument)> NewEntry;
    // App::Event_OpenDocument for one of VORN's own documents: brought to the
    // front when an editor shows it, else opened in a new one.
    std::function<void(const QString& path)> OpenDocument;
    // The settings window's upload queue: a handed-over file joins it and the
    // 700 ms timer is armed; createEntry asks the upload run for a new entry.
    std::function<void(const QString& path, bool createEntry)> QueueUpload;
    // App::_FileOpen_Action.
    std::function<bool()> FileOpen;
    // The whole text of an editor's body text area.
    std::function<QString(QWidget* editor)> EditorBodyText;
    // App::GetTitleBody: title and body of an entry's text.
    std::function<QStringList(const QString& text, bool withBody)> GetTitleBody;
    // Applies the font settings / og:image field to the listed editors
    // (given in Window-menu order).
    std::function<void(QWidget* editor, const SettingsStore::EditorFont& font)> ApplyEditorFont;
    std::function<void(QWidget* editor, const QString& blogID, const QString& basename)>
        ApplyOgImageField;
    // After a saved change of the endpoint: the editor shows its deploy segment as
    // unavailable (DeployIconInVisible) and is no longer uploadable.
    std::function<void(QWidget* editor)> MarkEditorUndeployable;

    // The entry list. ShowEntryList brings the open list forward; OpenEntryList
    // creates it when missing, sets it up from the request and loads its first
    // page (its own page size), returning what the page load returns.
    std::function<void()> ShowEntryList;
    std::function<bool(const EntryListRequest& request)> OpenEntryList;
    std::function<void(const SettingsStore::EntryListReload& reload)> ReloadEntryList;
    std::function<void()> CloseEntryList;
    // Reloads an open entry list after a deploy: its first page after a new
    // entry, else the page it shows. Empty until the entry list fills it.
    std::function<void(bool firstPage)> RefreshEntryList;

    // Editors of server entries (filled by the editor library). The link of
    // an editor (none for a window that is not one); a new editor filled from
    // a server entry, shown in front (null when none could be made); and what
    // an open editor takes when the entry list changed its entry's status or
    // deleted it.
    std::function<std::optional<EditorEntryLink>(QWidget* editor)> EditorLink;
    std::function<QWidget*(const ServerEntryFill& fill)> OpenServerEntry;
    // An entry the caller read from the server (the reply of GetEntry) opened
    // in a new editor as the entry list opens one (filled by the entry list
    // library); null, after a message over `parent`, when it cannot be.
    std::function<QWidget*(QWidget* parent, const QJsonObject& reply)> OpenEntryReply;
    // Once at start (filled by the editor library): the creates that got no
    // answer before VORN last stopped are looked for on the server; what is
    // found is said, and a record of a create that made nothing goes.
    std::function<void()> LookForUnansweredCreates;
    std::function<void(QWidget* editor, const QString& status)> EntryStatusChanged;
    std::function<void(QWidget* editor)> EntryDeleted;

    // The image asset manager: shown (created when missing); the application
    // then sets its title.
    std::function<QWidget*()> AssetManager;
    std::function<void()> CloseAssetManager;
    // The open manager (if any) takes the account of the saved settings and
    // makes its client afresh (App::RenewAPI).
    std::function<void()> RenewAssetManagerClient;

    // Operations of App whose work belongs to the editor library (entry
    // documents and conversion) and to the image upload pipeline; App's
    // operations of the same names call them and give an empty result (a
    // conversion: a failure) while they are not filled.
    std::function<ConversionResult(const ConversionSource& markdown)> MarkdownToHTML;
    std::function<ConversionResult(const ConversionSource& html)> HTMLToMarkdown;
    std::function<ConversionResult(const ConversionSource& text)> ConvertBreaks;
    std::function<QStringList()> GetTemplate;
    std::function<QString(const QString& text)> EscapeMarkdown;
    std::function<QString(const QString& text)> UnEscapeMarkdown;
    std::function<QString(const QString& text)> EncodeHTML;
    std::function<QString(const QString& text, const QString& pattern, const QString& replacement)>
        RegExMBS_ReplaceAll;
    std::function<QString(const QString& fileName)> GetUploadPath;
    // The upload run: starts at once, or after the run in progress, and
    // returns at once; one run at a time, in the order asked.
    std::function<void(const UploadRequest& request)> UploadItems;
    // Ends the upload display: hides and resets the progress, empties
    // App::UploadResults, clears the settings window's CreateEntry, arms the
    // icon reset and removes `folder` (a run's own folder; empty: none). A blog
    // id other than "0" goes back into App::BlogID.
    std::function<void(const QString& folder, const QString& blogID)> EndUpload;
    // Before an editor's drop is uploaded: the settings window shows its
    // upload progress when it is in use on its Upload panel; when it is not in
    // use it is kept hidden (and recorded as not in use).
    std::function<void()> BeginUpload;
    // Uploads one prepared file as a new asset, with the rename and
    // orientation settings, on a worker: it returns at once, and `done` gets
    // the result on the main thread, only while `receiver` still exists. The
    // caller disables what must not be pressed meanwhile; every other window
    // goes on taking keys and clicks.
    std::function<void(QObject* receiver, const UploadFileRequest& request,
                       std::function<void(const UploadFileResult& result)> done)>
        UploadFile;
    // Puts upload markup into an editor after an undo snapshot and renders its
    // preview: in place of the focused text area's selection, or, with
    // `appendToBody`, after the body's text and two line feeds.
    std::function<void(QWidget* editor, const QString& markup, bool appendToBody)> PutUploadMarkup;
    // Fetches an open image asset manager's list again after uploads: the
    // page it shows, unforced; asked for during one of its loads, the reload
    // runs when that load ends.
    std::function<void()> RefreshAssetManager;
    std::function<bool(const QString& fileName)> IsImage;
    std::function<QString(const QString& fileName)> IsConvertTo;
    std::function<QString(const QString& fileName)> GetBasename;
    std::function<QStringList(const QString& file)> GetImageSize;
    std::function<QString(const QString& url, const QString& alt, const QString& file)> GetImageTag;
    std::function<QString(const QString& url, const QString& text, const QString& file,
                          bool withSize, const QString& title)>
        GetLinkTag;
    // A new capture file's path (its folders made, not the file); empty when
    // the folders cannot be made.
    std::function<QString()> GetCaptureItem;
    // Takes a screen capture by the capture settings and the modifier keys held
    // now, minimising `window` first when asked; the window is not shown again.
    std::function<void(QWidget* window, CaptureDone done)> GetCapture;
    std::function<QString(const QString& source, int width, int height, const QString& target,
                          bool square)>
        ConvertToThumbnail;

    // The insertion dialogs, shown as sheets of an entry editor: the
    // link-and-image dialog, and the table editor (empty 2 x 2 without a table).
    std::function<void(QWidget* editor, const LinkDialogOpening& opening)> ShowLinkDialog;
    std::function<void(QWidget* editor, const std::optional<TableEditorOpening>& table)>
        ShowTableEditor;
    // The image insertion sheet over an entry editor, empty or with `file`
    // loaded, with or without its og:image box.
    std::function<void(QWidget* editor, const QString& file, bool withOGImage)> ShowImageSheet;

    // The hidden watcher window: created at start-up; its 600 ms timer is set
    // repeating (true) or off (false) by the menu enabling.
    std::function<void()> CreateWatcher;
    std::function<void(bool repeating)> SetWatcherTimer;
    // At quit: the watcher removes the edited files whose latest change is on
    // the server and returns the others, which are kept.
    std::function<QStringList()> QuitWatcher;
    // Whether an upload run is under way or waiting for one.
    std::function<bool()> UploadsUnderway;
    // At quit: stops the uploads after the file being sent and returns the
    // names of the files that were not sent.
    std::function<QStringList()> StopUploads;
};

// Calls an entry point, or gives the empty result while it is not filled.
template <typename Result, typename Function, typename... Args>
Result CallEntryPoint(const Function& function, Args&&... args) {
    return function ? function(std::forward<Args>(args)...) : Result();
}
