#pragma once

#include "app/EntryPoints.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The upload of the link-and-image dialog: one chosen file goes to the
// entry's blog as a new asset, and its address fills the dialog's address.
namespace LinkUpload {

// What the upload-path dialog gave back on OK, exactly as typed.
struct PathAnswer {
    QString Name;
    QString Path;
};

// The prompts of an upload, as seams that tests answer. Each has a default
// that shows the real dialog.
struct Steps {
    // The open-file dialog for any kind of file; empty when cancelled.
    std::function<QString(QWidget* parent)> ChooseFile;
    // The upload-path dialog with its two fields filled; none when cancelled.
    std::function<std::optional<PathAnswer>(QWidget* parent, const QString& name,
                                            const QString& path)>
        AskUploadPath;
};
Steps RealSteps();

// What the dialog does with the reply of an upload.
struct Outcome {
    enum class Kind {
        Filled,  // URL goes into the address, Label into the link text
        Message, // the caution box with Message and Detail; the fields stay
        Beep,    // a beep; the fields stay
    };
    Kind What = Kind::Beep;
    QString URL;
    QString Label;
    QString Message;
    QString Detail;
};

// What the upload pipeline's upload of one file (for the file named fileName
// on disk) means for the dialog; label is the link text before the upload and
// name the asset's name from the upload-path dialog. An asset fills the
// address, and the link text too when it was empty; a refusal with a code
// gives its line, "An Error Occurred while uploading <file>. : <code> :
// <message>" (a failure on the way to the server named below it), and so does
// a file that could not be read; an error without a code, or a reply that
// holds neither an address nor an error, gives a beep.
Outcome ReadResult(const UploadFileResult& result, const QString& label, const QString& name);

} // namespace LinkUpload
