/*
 * Supplies the callbacks through which the editing commands reach dialogs, the message box and the
 * upload engine. One shared table is built on first use with the real prompts and upload calls.
 * Get hands out a reference to it, so assigning a member replaces that service for all later
 * callers. The link, image and table members start as empty functions and must be tested before a
 * call.
 */
#include "editor/EditorServices.h"

#include "app/App.h"

#include <QApplication>
#include <QColorDialog>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace EditorServices {

namespace {

Services RealPrompts() {
    Services s;
    s.ChooseColor = [](QWidget* parent, const QColor& start) -> std::optional<QColor> {
        const QColor chosen =
            QColorDialog::getColor(start, parent, QStringLiteral("Select a Color"));
        // Cancelling the colour dialog yields an invalid colour, which is passed on as "nothing
        // chosen".
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
    s.PageSetupDialog = [](QWidget* parent, QPageLayout& layout) {
        QPrinter printer;
        // The printer only carries the layout into the dialog and back, so cancelling leaves the
        // caller's layout as it was.
        printer.setPageLayout(layout);
        QPageSetupDialog dialog(&printer, parent);
        dialog.setWindowModality(Qt::ApplicationModal);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        layout = printer.pageLayout();
        return true;
    };
    s.PrintDialog = [](QWidget* parent, QPrinter& printer) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    s.ShowError = [](QWidget* parent, const QString& message) {
        if (class App* app = App())
            app->MessageBox(parent, message, false, QString(), QStringLiteral("OK"),
                            QStringLiteral("Cancel"), QString(), QStringLiteral("Caution"));
    };
    s.Beep = [] { QApplication::beep(); };
    // The upload engine through the application's entry points.
    s.BeginUpload = [] {
        if (class App* app = App(); app && app->EntryPoints.BeginUpload)
            app->EntryPoints.BeginUpload();
    };
    s.UploadItems = [](const QStringList& files, QWidget* editor, const QString& blogID,
                       const std::function<void()>& ended) {
        class App* app = App();
        // Without an engine the run counts as ended at once: `ended` is called before this
        // returns, so a caller waiting for it is not left hanging.
        if (!app || !app->EntryPoints.UploadItems) {
            if (ended)
                ended();
            return;
        }
        UploadRequest request;
        request.Files = files;
        request.Editor = editor;
        request.BlogID = blogID;
        request.Finished = ended;
        app->EntryPoints.UploadItems(request);
    };
    s.EndUpload = [] {
        if (class App* app = App(); app && app->EntryPoints.EndUpload)
            app->EntryPoints.EndUpload(QString(), QStringLiteral("0"));
    };
    return s;
}

Services& Instance() {
    static Services services = RealPrompts();
    return services;
}

} // namespace

Services& Get() {
    return Instance();
}

void Reset() {
    // Assigns into the same object, so references obtained from Get stay valid.
    Instance() = RealPrompts();
}

} // namespace EditorServices
