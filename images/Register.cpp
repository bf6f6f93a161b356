/*
 * Connects the App's image entry points to UploadRules and Resizer. The functions read the
 * extensions, the conversion lists and the text format at each call, so a changed setting counts
 * without registering again. Those that capture the App pointer need that object to outlive them.
 * Without an App nothing is filled in.
 */
#include "images/Register.h"

#include "app/App.h"
#include "images/Resizer.h"
#include "images/UploadRules.h"

#include <QFileInfo>

void RegisterImagesLibrary() {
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
    points.GetImageTag = [app](const QString& url, const QString& alt, const QString& file) {
        const bool asHTML =
            app->TextFormat.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0;
        // The image's size is passed as a function, so the file is measured only if ImageTag calls
        // it.
        return UploadRules::ImageTag(url, alt,
                                     file.isEmpty() ? QString() : QFileInfo(file).fileName(),
                                     asHTML, [file] { return Resizer::ImageSize(file); });
    };
    points.GetLinkTag = [](const QString& url, const QString& text, const QString& file,
                           bool withSize, const QString& target) {
        const class App* current = App();
        const bool asHTML =
            current && current->TextFormat.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0;
        const QFileInfo info(file);
        // A byte count of -1 stands for no size: either none was asked for or no file was named.
        const qint64 bytes = withSize && !file.isEmpty() ? info.size() : -1;
        return UploadRules::LinkTag(url, text, file.isEmpty() ? QString() : info.fileName(), bytes,
                                    asHTML, target);
    };
    points.ConvertToThumbnail = [](const QString& source, int width, int height,
                                   const QString& target, bool square) {
        return Resizer::ConvertToThumbnail(source, width, height, target, square);
    };
}
