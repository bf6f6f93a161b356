/*
 * Feeds Markdown documents to one long-lived perl process over its standard input and output and
 * hands back the HTML. Each document and each answer goes as a byte count on a line, then that
 * many bytes. A process that fails to start or to answer in time clears mReady, after which
 * Convert returns empty text at once.
 */
#include "tests/support/ServerMarkdown.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int kWaitMs = 30000;

} // namespace

QString ServerMarkdown::FindTarball(const QString& sourceDir) {
    const QString name = QStringLiteral("movabletype.tar.xz");
    const QString chosen = qEnvironmentVariable("VORN_REALMT");
    // A chosen folder is final: without the tarball in it the result is empty and the search below
    // is not made.
    if (!chosen.isEmpty())
        return QFileInfo::exists(chosen + QLatin1Char('/') + name)
                   ? chosen + QLatin1Char('/') + name
                   : QString();
    QDir dir(sourceDir);
    // The first candidate lies in the parent, since cdUp() comes before the look.
    while (dir.cdUp()) {
        const QString candidate = dir.filePath(QStringLiteral("shared/realmt/") + name);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

ServerMarkdown::ServerMarkdown(const QString& sourceDir, const QString& tarball) {
    mPerl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mPerl.start(QStringLiteral("perl"), {sourceDir + QStringLiteral("/tools/server-markdown"),
                                         tarball, QStringLiteral("--serve")});
    mReady = mPerl.waitForStarted(kWaitMs);
    if (!mReady)
        mError = QStringLiteral("perl did not start: ") + mPerl.errorString();
}

ServerMarkdown::~ServerMarkdown() {
    // Closing its input tells perl that no document follows; it is killed only if it still runs
    // after the wait.
    mPerl.closeWriteChannel();
    if (!mPerl.waitForFinished(kWaitMs))
        mPerl.kill();
    mPerl.waitForFinished(kWaitMs);
}

QString ServerMarkdown::Convert(const QString& markdown) {
    if (!mReady)
        return {};
    const QByteArray bytes = markdown.toUtf8();
    // The count is of UTF-8 bytes, not characters: a lone é gives 2.
    mPerl.write(QByteArray::number(bytes.size()) + '\n' + bytes);
    QByteArray header;
    while (!header.endsWith('\n')) {
        if (!mPerl.canReadLine() && !mPerl.waitForReadyRead(kWaitMs)) {
            mReady = false;
            mError = QStringLiteral("Markdown.pl gave no answer");
            return {};
        }
        if (mPerl.canReadLine())
            header = mPerl.readLine();
    }
    const qsizetype size = header.trimmed().toLongLong();
    QByteArray html;
    while (html.size() < size) {
        if (mPerl.bytesAvailable() == 0 && !mPerl.waitForReadyRead(kWaitMs)) {
            mReady = false;
            mError = QStringLiteral("Markdown.pl's answer was cut short");
            return {};
        }
        html += mPerl.read(size - html.size());
    }
    return QString::fromUtf8(html);
}
