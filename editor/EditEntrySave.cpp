// The entry editor's local save: File > Save and Save As, the save segment of
// the toolbar and the close question's Save. Which file is written is decided
// by DocumentSave::Run; this file shows the prompts, builds the document and
// keeps the editor's marks.

#include "editor/EditEntry.h"

#include "app/App.h"
#include "app/FileTypes.h"
#include "dataapi/DataApiClient.h"
#include "editor/DocumentSave.h"
#include "editor/EditEntryWidgets.h"
#include "editor/EntryDocument.h"
#include "editor/EntryEditors.h"
#include "metadata/EntryDates.h"
#include "settings/FileHelpers.h"
#include "texts/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <exception>

namespace DocumentSave {

std::function<QString(QWidget*, const QString&, Format)>& SaveDialog() {
    static std::function<QString(QWidget*, const QString&, Format)> dialog =
        [](QWidget* parent, const QString& suggested, Format format) {
            const QString json = QStringLiteral("JSON (*.json)");
            const QString markdown = QStringLiteral("Markdown (*.md)");
            const QString filters = format == Format::EntryDocument
                                        ? json + QStringLiteral(";;") + markdown
                                        : markdown + QStringLiteral(";;") + json;
            return QFileDialog::getSaveFileName(parent, AppTexts::kFileSave(), suggested, filters);
        };
    return dialog;
}

} // namespace DocumentSave

QString EditEntry::BuildDate() {
    // The fields as they read; text that names no date keeps the date the
    // editor had.
    QDateTime date = mSelectedDate;
    if (const std::optional<QDateTime> read =
            EntryDates::ReadDateFields(mYMDField->text(), mHMSField->text(), DateOffset()))
        date = *read;
    // The client is made afresh as at every save; the date text needs none
    // (without settings the document keeps its date all the same).
    InitAPI();
    return date.isValid() ? DataApiClient::DateToStr(date) : QString();
}

bool EditEntry::SaveFile(bool saveAs) {
    class App* app = App();
    if (!app)
        return false;
    const DocumentSave::Format format = DocumentSave::FormatOf(app->SaveFileExtension);

    DocumentSave::Request request;
    request.SaveAs = saveAs;
    request.Kind = format;
    request.SavedFile = SavedFile;
    request.Title = app->GetTitleBody(mBodyArea->toPlainText(), false).value(0);
    request.Untitled = AppTexts::kUntitled();

    DocumentSave::Steps steps;
    steps.Hint = [&] {
        const MsgBoxButton pressed = app->MessageBoxButton(
            this, AppTexts::kMessageNotJSON(), true, QString(), QStringLiteral("OK"),
            AppTexts::kButtonCancel(), AppTexts::kOpenEditorSettings(), QStringLiteral("Caution"));
        if (pressed == MsgBoxButton::Alternate)
            return DocumentSave::HintAnswer::ShowSettings;
        return pressed == MsgBoxButton::Action ? DocumentSave::HintAnswer::GoOn
                                               : DocumentSave::HintAnswer::Cancel;
    };
    steps.ShowSettings = [app] {
        if (app->EntryPoints.ShowPreferencesPanel) {
            app->EntryPoints.ShowPreferencesPanel(QStringLiteral("EntryToolButton"));
            app->PanelVisible = true;
        }
    };
    steps.Exists = [](const QString& path) { return QFileInfo::exists(path); };
    steps.ChooseFile = [&](const QString& suggested) {
        return DocumentSave::SaveDialog()(this, suggested, format);
    };
    bool entryDocument = false; // the document written holds the entry's id
    steps.Write = [&](const QString& path, DocumentSave::Format written) -> QString {
        entryDocument = written == DocumentSave::Format::EntryDocument;
        try {
            if (written == DocumentSave::Format::Markdown) {
                app->WriteToFile(path, mBodyArea->toPlainText());
            } else {
                // The four members stay on the editor's own entry object.
                QJsonObject entry = EntryJSON.isObject() ? EntryJSON.toObject() : QJsonObject();
                entry.insert(QStringLiteral("date"), BuildDate());
                entry.insert(QStringLiteral("status"), EntryStatus);
                entry.insert(QStringLiteral("body"), mBodyArea->toPlainText());
                entry.insert(QStringLiteral("more"), mMoreArea->toPlainText());
                EntryJSON = entry;
                const QByteArray bytes = EntryDocument::Write(EntryEditors::SaveStateOf(
                    *this, entry.value(QStringLiteral("date")).toString()));
                app->WriteToFile(path, QString::fromUtf8(bytes));
            }
        } catch (const SettingsStore::SettingsError& error) {
            // The file is named above the reason: why it failed, in words.
            return App::WriteFailureReason(error);
        } catch (const std::exception& error) {
            return QString::fromLocal8Bit(error.what());
        }
        // Where the file system keeps no extended attributes the document is
        // still known by its extension.
        FileTypes::StampCreator(path);
        return QString();
    };

    const DocumentSave::Outcome outcome = DocumentSave::Run(request, steps);
    if (outcome.ForgetDocument)
        SavedFile.clear();
    if (!outcome.Error.isEmpty()) {
        QApplication::beep();
        QString message = AppTexts::kErrorSavingDocument();
        message.replace(QLatin1String("[_1]"), QDir::toNativeSeparators(outcome.File));
        app->MessageBox(this, message, false, outcome.Error, QStringLiteral("OK"),
                        AppTexts::kButtonCancel(), QString(), QStringLiteral("Caution"));
        return false;
    }
    if (!outcome.Written)
        return false;

    SavedFile = outcome.File;
    SettleMadeRecord(entryDocument);
    SaveChanges = false;
    ShowModifiedMark();
    app->IsActiveEditorSaveChanged = false;
    mSaveControls->SetIcon(0, SaveIconInvisible());
    app->SetRecentItem(SavedFile);
    setWindowFilePath(SavedFile);
    return true;
}

bool EditEntry::_FileSave_Action() {
    SaveFile(false);
    return true;
}

bool EditEntry::_FileSaveAs_Action() {
    SaveFile(true);
    return true;
}
