#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The settings VORN keeps while it runs: each key of the settings files in a
// property of the same name, with what is derived from them. App derives from
// this struct, so every window reads App()->Endpoint and the like; the settings
// store reads and writes it without needing a window or the application object.
struct AppSettings {
    // Server connection (keys of "vorn.preferences").
    QString Endpoint;
    QString Username;
    QString Password; // plain text while running; the file holds the cipher text
    QString APIVersion = QStringLiteral("v2"); // under v1 a Markdown entry cannot keep its format
    QString BlogID = QStringLiteral("1");
    QString AdminCGI;
    int ConfigVersion = 0;
    int PassEncrypt = 0;
    QJsonValue Blogs; // array of {"id","name","class","url"}; null until read

    // Derived from the connection settings.
    QString CGIPath;
    QString DataAPIScript = QStringLiteral("mt-data-api.cgi");
    QString BlogName;
    QString BlogURL;
    QJsonValue CurrentSetting; // the parsed main settings file, password decrypted
    QString OgImageCF;
    QJsonValue ItemsJSON; // upload-path rules {"0":{label,extensions,path},...}

    // Upload and image settings.
    QString Extensions = QStringLiteral("jpg,jpeg,gif,png,bmp,tiff,psd");
    QString ConvertFrom;
    QString ConvertTo;
    QString Reduction;
    QString ReductionSize;
    QString ReductionDim = QStringLiteral("width");
    QString Thumbnail;
    QString ThumbnailSize;
    QString ThumbnailDim = QStringLiteral("width");
    QString ThumbnailSquare = QStringLiteral("false");
    QString PDFThumbnail = QStringLiteral("false");
    QString PDFThumbnailSize;
    QString PDFThumbnailDim = QStringLiteral("width");
    QString PDFConvertTo = QStringLiteral("png");
    QString PDFThumbnailSquare = QStringLiteral("false");
    // On, as the settings window's two upload check boxes start.
    QString autoRenameIfExists = QStringLiteral("true");
    QString normalizeOrientation = QStringLiteral("true");
    QString UploadWithEntry;

    // Screen capture.
    QString CaptureFormat = QStringLiteral("png");
    QString CaptureMode = QStringLiteral("Selection");
    QString CaptureBasename = QStringLiteral("screen");
    QString CaptureAddTS = QStringLiteral("true");
    QString CaptureWithDontShadow;
    QString CaptureHideMe = QStringLiteral("true");
    QString CaptureResize = QStringLiteral("false");

    // Entries and editors.
    QString TextFormat = QStringLiteral("Markdown");
    QString DeployTextFormat = QStringLiteral("Markdown");
    QString SaveFileExtension = QStringLiteral(".md");
    QString DefaultStatus = QStringLiteral("Draft");
    QString EntryTemplate = DefaultEntryTemplate();
    QString HTMLToMarkdown = QStringLiteral("false");
    QString EmptyElementSuffix = QStringLiteral("XHTML");
    QString ShowMetadata = QStringLiteral("true");
    int MetaDataTabIndex = 3;
    QString CreateNewEntry = QStringLiteral("false");
    QString FontName = QStringLiteral("Default");
    QString FontSize = QStringLiteral("Default");

    // General flags ("vorn.preferences.general").
    bool ImageInsertAsHTML = false;
    bool LinkInsertAsHTML = false;

    // New-editor defaults ("vorn.editor.preferences").
    int EditorWidth = 800;
    int EditorHeight = 600;
    double EditorLeftCol = 0.5;
    double EditorRightCol = 0.5;
    double EditorUpperCol = 1.0;
    QString EditorViewMode = QStringLiteral("WebKit");
    bool EditorToolBarVisible = true;
    // The user was told that "vorn.editor.preferences" could not be read (once a run).
    bool EditorFileDamageTold = false;

    // The password cipher: its passphrase (a setting of its own, not a key of
    // the settings files; at most 16 bytes of it make the key) and the chaining
    // state of the block run in progress (the last cipher block).
    QString CipherPassphrase = QStringLiteral("Wq3nRb8kPs2mXv5tJh9");
    QByteArray aesPreviousCipherText;

    // The stored "Password" of a main settings file whose decryption was
    // rejected (another passphrase, a hand-edited file); empty otherwise. The
    // store keeps it in the file until the user types a new password, instead
    // of encrypting the cipher text a second time.
    QString UnreadablePassword;

    // The default entry template: 16 lines joined by the two characters
    // backslash and "n"; the settings reader turns them into line feeds.
    static QString DefaultEntryTemplate() {
        return QStringLiteral("<html>\\n<head>\\n<style type=\"text/css\">\\nbody{\\n"
                              "    font-family:'Lucida Grande', Meiryo, sans-serif;\\n"
                              "    font-size: 90%;\\n}\\n</style>\\n</head>\\n<body>\\n"
                              "{{EditorArea}}\\n# Title\\n\\n{{/EditorArea}}\\n</body>\\n</html>");
    }
};
