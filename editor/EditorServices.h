#pragma once

#include "editor/EditCommands.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPageLayout;
class QPrinter;
class QWidget;

// What the editing commands need from the rest of the program: the dialogs and
// sheets of other libraries (the link-and-image dialog, the table editor, the
// image insertion sheet), the upload engine, and the prompts (colour picker,
// page setup, print dialog, message box, beep) as seams that tests answer.
// A library fills its members once at start-up; a command whose service is
// still empty does nothing and reports itself handled.
namespace EditorServices {

// How the link-and-image dialog is to be opened.
struct LinkDialogRequest {
    EditCommands::MarkupKind Kind = EditCommands::MarkupKind::Link;
    QString Label;              // link text or alt text
    std::optional<QString> URL; // none: the dialog keeps its own initial text
    bool LinkTextCue = false;   // the text field's cue is "Link Text"
    bool HideUpload = false;
    // The editor's server when the current settings name another one: the
    // dialog's Upload says why it uploads nothing there (empty: the same).
    QString OtherServer;
    // For an image found under a double-click: no title button, no "Insert as
    // HTML" box, no target menu, and a wider URL field.
    bool ImageLayout = false;
};

struct Services {
    // The link-and-image dialog as a sheet of the editor.
    std::function<void(QWidget* editor, const LinkDialogRequest& request)> ShowLinkDialog;
    // The image insertion sheet; file is empty for an empty sheet. Without an
    // og:image field the sheet leaves its og:image box out.
    std::function<void(QWidget* editor, const QString& file, bool withOGImage)> ShowImageSheet;
    // The table editor sheet, empty (2 x 2) or filled from a pasted table.
    std::function<void(QWidget* editor, const std::optional<EditCommands::PastedTable>& table)>
        ShowTableEditor;
    // The upload engine: shows its progress where the settings window shows the
    // Upload panel (or keeps that window hidden and out of use), uploads the
    // files to the blog and inserts their markup into the editor; EndUpload
    // ends a run that did not start. UploadItems returns at once and calls
    // `ended` on the main thread when the run has ended.
    std::function<void()> BeginUpload;
    std::function<void(const QStringList& files, QWidget* editor, const QString& blogID,
                       const std::function<void()>& ended)>
        UploadItems;
    std::function<void()> EndUpload;

    // Prompts. Each has a default that shows the real dialog.
    std::function<std::optional<QColor>(QWidget* parent, const QColor& start)> ChooseColor;
    std::function<bool(QWidget* parent, QPageLayout& layout)> PageSetupDialog;
    std::function<bool(QWidget* parent, QPrinter& printer)> PrintDialog;
    std::function<void(QWidget* parent, const QString& message)> ShowError;
    std::function<void()> Beep;
};

// The program's services; prompts not set by anyone show the real dialogs.
Services& Get();
// Puts the real prompts back and empties the other services (for tests).
void Reset();

} // namespace EditorServices
