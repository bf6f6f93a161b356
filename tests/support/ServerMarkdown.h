#pragma once

#include <QProcess>
#include <QString>

// The blog server's own Markdown (Markdown.pl of the Movable Type tarball in
// shared/realmt), run by tools/server-markdown as the oracle of what a
// published entry holds. One perl process serves every document.
class ServerMarkdown {
public:
    // The tarball in a "shared/realmt" folder beside `sourceDir` or one of its
    // parents (or in $VORN_REALMT); empty when there is none.
    static QString FindTarball(const QString& sourceDir);

    // Starts tools/server-markdown of `sourceDir` over the tarball.
    ServerMarkdown(const QString& sourceDir, const QString& tarball);
    ~ServerMarkdown();
    ServerMarkdown(const ServerMarkdown&) = delete;
    ServerMarkdown& operator=(const ServerMarkdown&) = delete;

    // Whether the converter runs; Error() says why not.
    bool Ready() const { return mReady; }
    QString Error() const { return mError; }
    // The HTML of one Markdown document; empty text and Ready() false once
    // the converter has failed.
    QString Convert(const QString& markdown);

private:
    QProcess mPerl;
    bool mReady = false;
    QString mError;
};
