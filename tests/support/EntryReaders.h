#pragma once

#include "editor/Converters.h"
#include "tests/support/ServerMarkdown.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// The readers of an entry's Markdown: the blog server's own Markdown.pl (from
// the tarball of shared/realmt), and VORN's converter in the server's form
// and with Discount's extensions (the entries sent as HTML). Header-only: a
// test that uses it links vorn_editor and defines VORN_SOURCE_DIR.
class EntryReaders {
public:
    // Why the server's Markdown cannot be asked (empty when it can).
    QString Start() {
        const QString tarball = ServerMarkdown::FindTarball(QStringLiteral(VORN_SOURCE_DIR));
        if (tarball.isEmpty())
            return QStringLiteral("no shared/realmt/movabletype.tar.xz beside the sources");
        mServer = std::make_unique<ServerMarkdown>(QStringLiteral(VORN_SOURCE_DIR), tarball);
        return mServer->Ready() ? QString() : mServer->Error();
    }

    QString Publish(const QString& markdown) {
        const QString html = mServer->Convert(markdown);
        EXPECT_TRUE(mServer->Ready()) << mServer->Error().toStdString();
        return html;
    }

    static QString Convert(const QString& markdown, bool extensions) {
        Converters::Options options;
        options.ScriptsFolder = QStringLiteral(VORN_SOURCE_DIR "/resources/src");
        options.Extensions = extensions;
        const ConversionResult html = Converters::Run(
            Converters::Kind::MarkdownToHTML, ConversionSource::FromText(markdown), options);
        EXPECT_TRUE(html.OK) << html.Text.toStdString();
        return html.Text;
    }

    // The HTML of each reader, the server's first.
    QStringList ReadAll(const QString& markdown) {
        return {Publish(markdown), Convert(markdown, false), Convert(markdown, true)};
    }

private:
    std::unique_ptr<ServerMarkdown> mServer;
};
