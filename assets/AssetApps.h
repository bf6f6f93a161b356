#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <optional>

// The desktop's applications for a file, through GIO: the MIME associations
// (mimeapps.list) and the installed .desktop entries. An application is named
// by its desktop id ("org.gnome.eog.desktop"), never by a path, and is launched
// with the file as one argument of its own: no shell reads the name.
namespace AssetApps {

struct Application {
    QString Id;   // the desktop id
    QString Name; // the display name
    QStringList IconNames;
};

// The content type of an existing file (by its name and first bytes), else of
// the name alone ("image/png" for "a.png").
QString ContentType(const QString& fileName, const QString& file = QString());
// The default application of the type, if the desktop names one.
std::optional<Application> DefaultFor(const QString& contentType);
// Every application that declares the type (the default among them).
QList<Application> AllFor(const QString& contentType);
// Each desktop id once, at the place it was first met.
QList<Application> Merged(const QList<Application>& applications);
// The application's theme icon at 16 x 16 (null when the theme has none).
QIcon Icon(const Application& application);
// Starts the application with the file; false with the reason when it cannot.
bool Launch(const QString& desktopId, const QString& file, QString* error = nullptr);

} // namespace AssetApps
