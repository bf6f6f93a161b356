/*
 * Asks GIO which applications open a file and starts one of them. ContentType turns a name, and
 * where possible the file's first bytes, into the type that DefaultFor and AllFor look up. Both
 * copy GIO's objects into plain Application values and release them, so callers hold no GLib
 * references. Launch later finds the application again by its desktop id.
 */
#include "assets/AssetApps.h"

#include "texts/AppTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

// GLib's headers name a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace AssetApps {

namespace {

// Copies out what the rest needs and leaves ownership of info with the caller. Only a themed icon
// yields names; with another kind IconNames stays empty and Icon returns a null icon.
Application Describe(GAppInfo* info) {
    Application application;
    application.Id = QString::fromUtf8(g_app_info_get_id(info));
    application.Name = QString::fromUtf8(g_app_info_get_display_name(info));
    if (GIcon* icon = g_app_info_get_icon(info); icon && G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        for (int i = 0; names && names[i]; ++i)
            application.IconNames << QString::fromUtf8(names[i]);
    }
    return application;
}

} // namespace

QString ContentType(const QString& fileName, const QString& file) {
    QByteArray head;
    if (!file.isEmpty()) {
        QFile sample(file);
        if (sample.open(QIODevice::ReadOnly))
            head = sample.read(4096);
    }
    gboolean uncertain = FALSE;
    const QByteArray name = QFile::encodeName(QFileInfo(fileName).fileName());
    gchar* type = g_content_type_guess(
        name.constData(),
        head.isEmpty() ? nullptr : reinterpret_cast<const guchar*>(head.constData()),
        gsize(head.size()), &uncertain);
    const QString result = QString::fromUtf8(type);
    g_free(type);
    return result;
}

std::optional<Application> DefaultFor(const QString& contentType) {
    GAppInfo* info = g_app_info_get_default_for_type(contentType.toUtf8().constData(), FALSE);
    if (!info)
        return std::nullopt;
    Application application = Describe(info);
    g_object_unref(info);
    return application;
}

QList<Application> AllFor(const QString& contentType) {
    QList<Application> out;
    GList* all = g_app_info_get_all_for_type(contentType.toUtf8().constData());
    for (GList* item = all; item; item = item->next)
        out << Describe(G_APP_INFO(item->data));
    // Each element carries its own reference, so the list and its objects are released together,
    // after the copies are made.
    g_list_free_full(all, g_object_unref);
    return out;
}

// Applications with the ids a, b, a come out as a, b; the later duplicate is dropped, so the
// caller's order decides which entry wins.
QList<Application> Merged(const QList<Application>& applications) {
    QList<Application> out;
    QSet<QString> seen;
    for (const Application& application : applications)
        if (!seen.contains(application.Id)) {
            seen.insert(application.Id);
            out << application;
        }
    return out;
}

QIcon Icon(const Application& application) {
    for (const QString& name : application.IconNames) {
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull())
            return QIcon(icon.pixmap(16, 16));
    }
    return QIcon();
}

bool Launch(const QString& desktopId, const QString& file, QString* error) {
    GDesktopAppInfo* info = g_desktop_app_info_new(desktopId.toUtf8().constData());
    if (!info) {
        if (error)
            *error = AppTexts::kErrorNoApplication().replace(QLatin1String("[_1]"), desktopId);
        return false;
    }
    GFile* target = g_file_new_for_path(QFile::encodeName(file).constData());
    // The list does not own the GFile, hence the separate g_list_free and g_object_unref below.
    GList* files = g_list_append(nullptr, target);
    GError* failure = nullptr;
    const bool launched = g_app_info_launch(G_APP_INFO(info), files, nullptr, &failure);
    if (!launched && error)
        *error = failure ? QString::fromUtf8(failure->message) : QString();
    if (failure)
        g_error_free(failure);
    g_list_free(files);
    g_object_unref(target);
    g_object_unref(info);
    return launched;
}

} // namespace AssetApps
