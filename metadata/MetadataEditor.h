#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>

class QPlainTextEdit;
class QWidget;
class DataApiClient;

// What the metadata sheet and the date picker need of the entry editor they
// are shown over. The editor window implements it; the sheets never see the
// editor's own class, so they build and are tested without it.
class MetadataEditor {
public:
    virtual ~MetadataEditor() = default;

    // The editor's window: the sheets are window-modal over it.
    virtual QWidget* EditorWindow() = 0;

    // ---- The entry ----
    // The entry object, or null when the editor has none.
    virtual QJsonValue EntryObject() const = 0;
    virtual void SetEntryObject(const QJsonObject& entry) = 0;
    // The id on the server (0: never deployed) and the blog (0: none).
    virtual int ServerEntryID() const = 0;
    virtual int EntryBlogID() const = 0;
    // "Draft", "Publish" or "Future".
    virtual QString StatusWord() const = 0;
    // The authored-on date; invalid while the editor has none.
    virtual QDateTime AuthoredOn() const = 0;
    virtual void SetAuthoredOnDate(const QDateTime& date) = 0;
    // The entry can be deployed with the editor's settings.
    virtual bool CanDeploy() const = 0;

    // ---- What the editor keeps for its sheets ----
    // The sheet's last tab (-1: none yet) and summary level.
    virtual int RememberedTab() const = 0;
    virtual void SetRememberedTab(int tab) = 0;
    virtual int RememberedSummaryLevel() const = 0;
    virtual void SetRememberedSummaryLevel(int level) = 0;
    // The blog's categories as last obtained (null: none yet).
    virtual QJsonValue KnownCategories() const = 0;
    virtual void SetKnownCategories(const QJsonValue& categories) = 0;
    // The sheet or picker the editor shows again when it is activated.
    virtual void SetChildWindow(QWidget* window) = 0;
    // The metadata were saved: a deploy no longer opens the sheet first.
    virtual void SetMetadataSaved() = 0;
    // Tells the deploy waiting for the sheet to stop without sending.
    virtual void CancelWaitingDeploy() = 0;

    // ---- Controls ----
    // The date and time fields; setting a text runs the fields' own change
    // handling (the editor reads its date again and marks the entry changed).
    virtual QString DateFieldText() const = 0;
    virtual QString TimeFieldText() const = 0;
    virtual void SetDateFieldText(const QString& text) = 0;
    virtual void SetTimeFieldText(const QString& text) = 0;
    // The clock the fields mean, as the sheet shows it beside them: the
    // blog's zone, or the machine's with a note while the blog's is unknown.
    virtual QString DateZoneText() const { return QString(); }
    // The extended-text area.
    virtual QString ExtendedText() const = 0;
    virtual void SetExtendedText(const QString& text) = 0;
    // Shows a status (0 Draft, 1 Publish, 2 Future) on the status menu button
    // (its picture and row) and on the compact status button.
    virtual void ShowStatusRow(int row) = 0;
    // Gives one of the sheet's text areas the editor's spell checking; an
    // editor without any leaves the area as it is.
    virtual void CheckSpelling(QPlainTextEdit* area) { (void)area; }

    // ---- Operations ----
    // The four change marks: SaveChanges, the window's modified mark,
    // SaveChangesOnline while in step with the server, and the application's
    // IsActiveEditorSaveChanged.
    virtual void MarkChanged() = 0;
    // Records a new status word (nothing when empty or unchanged).
    virtual void StatusChange(const QString& status) = 0;
    // Starts a deploy of the entry and returns.
    virtual void DeployEntry() = 0;
    // The entry's body without its title line, as HTML.
    virtual QString EntryHTML() = 0;
    // The editor's own Data API client built afresh from its settings, or null
    // when the settings lack an account, a script path or a blog.
    virtual std::shared_ptr<DataApiClient> FreshClient() = 0;
};
