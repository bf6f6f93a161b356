/*
 * Writes the JSON settings file from which a separately started program learns its endpoint and
 * account: a list of keys gets empty texts first, then the ones that matter get their values, and
 * the file lands under `root`.
 */
#pragma once

#include "settings/AppSettings.h"
#include "settings/Cipher.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The settings of a VORN that a test starts as a program of its own.
namespace ProgramSettings {

// A main settings file of the current format in `root`/config/VORN that
// signs in at `endpoint` as melody (password "secret"), blog 1, API v2.
inline void WriteFor(const QString& root, const QString& endpoint) {
    QJsonObject o;
    // These keys are in the file even where the test has no value for them. QJsonObject::insert
    // replaces the value of a key it already has, so the loop must come before the inserts below:
    // APIVersion is in the list and would otherwise end up empty instead of v2.
    for (const char* key : {"APIVersion",         "Extensions",         "ConvertFrom",
                            "ConvertTo",          "Reduction",          "ReductionSize",
                            "ReductionDim",       "Thumbnail",          "ThumbnailSize",
                            "ThumbnailDim",       "autoRenameIfExists", "normalizeOrientation",
                            "CaptureFormat",      "CaptureMode",        "CaptureBasename",
                            "CaptureAddTS",       "AdminCGI",           "CaptureWithDontShadow",
                            "ThumbnailSquare",    "PDFThumbnail",       "PDFThumbnailSize",
                            "PDFThumbnailDim",    "PDFConvertTo",       "PDFThumbnailSquare",
                            "UploadWithEntry",    "TextFormat",         "SaveFileExtension",
                            "DefaultStatus",      "DeployTextFormat",   "FontName",
                            "FontSize",           "CaptureHideMe",      "ShowMetadata",
                            "EmptyElementSuffix", "CreateNewEntry"})
        o.insert(QString::fromLatin1(key), QString());
    AppSettings cipher;
    o.insert(QStringLiteral("APIVersion"), QStringLiteral("v2"));
    o.insert(QStringLiteral("Endpoint"), endpoint);
    o.insert(QStringLiteral("Username"), QStringLiteral("melody"));
    o.insert(QStringLiteral("Password"), SettingsStore::EncryptPassword(cipher, "secret"));
    o.insert(QStringLiteral("PassEncrypt"), 1);
    o.insert(QStringLiteral("BlogID"), QStringLiteral("1"));
    o.insert(QStringLiteral("MetaDataTabIndex"), QStringLiteral("3"));
    // QFile creates no folders, so the path has to exist before the file is opened.
    QDir().mkpath(root + QStringLiteral("/config/VORN"));
    QFile file(root + QStringLiteral("/config/VORN/vorn.preferences"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace ProgramSettings
