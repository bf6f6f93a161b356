/*
 * Connects the application's entry points to the upload code through small lambdas, which add the
 * settings that the rules, the resizer and the engine take as arguments. Settings are read at each
 * call, so a change counts without registering again. Some lambdas hold the plain application
 * pointer and must not be called once that object is gone.
 */
#include "uploads/Register.h"

#include "app/App.h"
#include "uploads/Resizer.h"
#include "uploads/UploadEngine.h"
#include "uploads/UploadRules.h"

#include <QFileInfo>

namespace {

// Markup is Markdown only when the post format says so; any other word is HTML.
bool MarkupIsHTML() {
    // The word "class" is needed because the function App hides the type of the same name.
    const class App* app = App();
    return app && app->TextFormat.compare(QLatin1String("Markdown"), Qt::CaseInsensitive) != 0;
}

} // namespace

void RegisterUploadPipeline() {
    class App* app = App();
    if (!app)
        return;
    AppEntryPoints& points = app->EntryPoints;
    points.IsImage = [app](const QString& name) {
        return UploadRules::IsImage(name, app->Extensions);
    };
    points.IsConvertTo = [app](const QString& name) {
        return UploadRules::IsConvertTo(name, app->ConvertFrom, app->ConvertTo);
    };
    points.GetBasename = [](const QString& name) { return UploadRules::Basename(name); };
    points.GetImageSize = [](const QString& file) { return Resizer::ImageSize(file); };
    points.GetImageTag = [](const QString& url, const QString& alt, const QString& file) {
        const bool asHTML = MarkupIsHTML();
        // The size is passed as a function, so the picture file is opened only if the rules ask
        // for it.
        return UploadRules::ImageTag(url, alt,
                                     file.isEmpty() ? QString() : QFileInfo(file).fileName(),
                                     asHTML, [file] { return Resizer::ImageSize(file); });
    };
    points.GetLinkTag = [](const QString& url, const QString& text, const QString& file,
                           bool withSize, const QString& target) {
        const bool asHTML = MarkupIsHTML();
        const QFileInfo info(file);
        // -1 says that no size is wanted or no file was given; 0 is a real size.
        const qint64 bytes = withSize && !file.isEmpty() ? info.size() : -1;
        return UploadRules::LinkTag(url, text, file.isEmpty() ? QString() : info.fileName(), bytes,
                                    asHTML, target);
    };
    points.GetUploadPath = [app](const QString& name) {
        return UploadRules::UploadPath(name, app->ItemsJSON);
    };
    points.UploadItems = [](const UploadRequest& request) {
        if (UploadEngine* engine = UploadEngine::Instance())
            engine->UploadItems(request);
    };
    points.UploadsUnderway = [] {
        UploadEngine* engine = UploadEngine::Instance();
        // A run still waiting in the queue counts as underway as well.
        return engine && (engine->Running() || engine->Waiting() > 0);
    };
    points.StopUploads = [] {
        UploadEngine* engine = UploadEngine::Instance();
        if (!engine)
            return QStringList();
        // Stopping comes first because it fills the list that TakeUnsent hands over and empties.
        engine->StopAll();
        return engine->TakeUnsent();
    };
    points.EndUpload = [](const QString& folder, const QString& blogID) {
        if (UploadEngine* engine = UploadEngine::Instance())
            engine->EndUpload(folder, blogID);
    };
    points.UploadFile = [](QObject* receiver, const UploadFileRequest& request,
                           std::function<void(const UploadFileResult&)> done) {
        // A static call: the file goes up beside the engine's queue and does not wait for its
        // turn.
        UploadEngine::UploadFile(receiver, request, std::move(done));
    };
    points.ConvertToThumbnail = [](const QString& source, int width, int height,
                                   const QString& target, bool square) {
        // The orientation tag is not kept here, so a picture that is upright only through its tag
        // is encoded again.
        return Resizer::ConvertToThumbnail(source, width, height, target, square);
    };
}
