/*
 * Turns the capture settings and modifier keys into one decision, and gives the capture file its
 * name and place. Decide and DecidePanel both read the setting texts through ModeOf and IsOn, so
 * the same text means the same in either. NewCaptureFile takes its name from FileName, then claims
 * a fresh folder for it; the other functions touch no disk.
 */
#include "capture/CaptureRules.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace CaptureRules {

bool IsOn(const QString& setting) {
    return setting.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

namespace {

// An empty or unknown word ends as FullScreen, so a misspelt setting still gives a capture.
Kind ModeOf(const QString& mode) {
    if (mode.compare(QLatin1String("selection"), Qt::CaseInsensitive) == 0)
        return Kind::Selection;
    if (mode.compare(QLatin1String("object"), Qt::CaseInsensitive) == 0)
        return Kind::Window;
    return Kind::FullScreen;
}

} // namespace

Decision Decide(const Keys& keys, const Settings& settings) {
    Decision d;
    if (keys.Shift && keys.Command) {
        d.Mode = Kind::FullScreen;
    } else if (keys.Shift) {
        d.Mode = Kind::Selection;
    } else {
        // Ctrl alone is no choice here: the capture command's own shortcut
        // (Ctrl+3) holds it. Ctrl at the click on the overlay picks a window.
        d.Mode = ModeOf(settings.Mode);
        d.Minimise = IsOn(settings.HideMe);
    }
    // Applied after the branches, so Option minimises even with Shift, where HideMe is not read.
    if (keys.Option)
        d.Minimise = true;
    // The final mode counts, not the setting: Shift with the mode "object" gives a selection, so
    // NoShadow stays false.
    d.NoShadow = d.Mode == Kind::Window && IsOn(settings.WithDontShadow);
    d.Halve = IsOn(settings.Resize);
    return d;
}

Decision DecidePanel(const Settings& controls) {
    Decision d;
    d.Mode = ModeOf(controls.Mode);
    d.Minimise = IsOn(controls.HideMe);
    d.NoShadow = d.Mode == Kind::Window && IsOn(controls.WithDontShadow);
    d.Halve = IsOn(controls.Resize);
    return d;
}

QString FileName(const Settings& settings, const QDateTime& localNow) {
    QString base = settings.Basename;
    base.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
    QString name = base;
    if (IsOn(settings.AddTS)) {
        const QDate date = localNow.date();
        const QTime time = localNow.time();
        const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
        name += u'-' + QString::number(date.year()) + two(date.month()) + two(date.day()) +
                two(time.hour()) + two(time.minute()) + two(time.second());
    }
    return name + u'.' + settings.Format;
}

QString NewCaptureFile(const QString& captureFolder, const Settings& settings,
                       const QDateTime& localNow) {
    const QString name = FileName(settings, localNow);
    // An empty base name and format without a time stamp give ".", which cleanPath would drop,
    // leaving the folder itself as the file. Checked first, so that nothing is made on disk.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    if (!PrivateFiles::MakeFolder(captureFolder))
        return QString();
    const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0));
    // secsTo counts elapsed time, so the UTC offsets are added to get the difference of the local
    // clocks: with offsets of 7200 now and 3600 at the epoch, 3600 seconds are added.
    const qint64 seconds =
        epoch.secsTo(localNow) + localNow.offsetFromUtc() - epoch.offsetFromUtc();
    for (int attempt = 0; attempt < 100; ++attempt) {
        quint64 random[2];
        QRandomGenerator::system()->fillRange(random);
        const QString unique = QStringLiteral("%1%2-%3")
                                   .arg(random[0], 16, 16, QLatin1Char('0'))
                                   .arg(random[1], 16, 16, QLatin1Char('0'))
                                   .arg(seconds);
        const QFileInfo folderInfo(captureFolder + u'/' + unique);
        // A dangling link does not count as existing, so links are tested apart.
        if (folderInfo.exists() || folderInfo.isSymLink())
            continue;
        // mkdir fails when another caller made it first: draw again.
        if (!QDir(captureFolder)
                 .mkdir(unique,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            continue;
        const QString folder = QDir(captureFolder + u'/' + unique).canonicalPath();
        const QString file = QDir::cleanPath(folder + u'/' + name);
        // FileName leaves the format as it is; a format such as "a/b" would put the file below the
        // unique folder and is refused here. An empty result from canonicalPath is refused too.
        if (QFileInfo(file).absolutePath() != folder)
            return QString();
        return file;
    }
    return QString();
}

Backend ChooseBackend(const QString& platformName, const QString& sessionType) {
    if (platformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive) ||
        sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return Backend::Portal;
    return Backend::Grab;
}

QString FormatWord(const QString& format) {
    return format.trimmed().toLower();
}

} // namespace CaptureRules
