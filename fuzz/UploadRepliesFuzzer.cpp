// The server's upload replies as a run's result records carry them, turned
// into the markup of the uploads and into what a capture's upload says. The
// input's NUL-separated pieces are the records (JSON texts, thumbnails' too);
// the first byte of the first piece picks HTML or Markdown and whether a link
// text is given. Every record's "localpath" is a file of the run (the file
// map names a picture or a document of the private folder). Pairing keeps
// every record, a thumbnail goes into one file's record at most, the markup
// has one piece per file record, and a capture says something only for a
// record with an address.
#include "capture/ScreenCapture.h"
#include "fuzz/FuzzSupport.h"
#include "uploads/UploadMarkup.h"
#include "uploads/UploadRules.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString gPicture;  // a picture of the run
QString gDocument; // any other file of the run

QJsonObject Parse(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The file map of a run that uploaded these records: each local path to one
// of its files, pictures by their names.
QMap<QString, QString> FileMap(const QStringList& records) {
    QMap<QString, QString> files;
    for (const QString& text : records) {
        const QJsonValue local = Parse(text).value(QLatin1String("localpath"));
        if (local.isString())
            files.insert(local.toString(),
                         UploadRules::IsImage(local.toString(), QStringLiteral("jpg,png,gif"))
                             ? gPicture
                             : gDocument);
    }
    return files;
}

void CheckMarkup(const QStringList& records, bool asHTML, const QString& linkText) {
    const QStringList paired = UploadMarkup::Pair(records);
    if (paired.size() != records.size())
        FuzzSupport::Fail("pairing changed the number of records");
    const int files = UploadMarkup::FileRecordCount(paired);
    if (files < 0 || files > paired.size())
        FuzzSupport::Fail("more file records than records");
    UploadMarkup::Steps steps;
    steps.AsHTML = asHTML;
    steps.IsImage = [](const QString& name) {
        return UploadRules::IsImage(name, QStringLiteral("jpg,jpeg,png,gif"));
    };
    steps.ImageSize = [](const QString&) { return QStringList{"640", "480"}; };
    const QString markup = UploadMarkup::Markup(paired, FileMap(records), linkText, steps);
    if (files > 0 && markup.count(QLatin1Char('\n')) < files - 1)
        FuzzSupport::Fail("fewer pieces of markup than files");
    ScreenCapture::UploadedText(paired, !markup.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    const QString folder = FuzzSupport::PrivateFolder();
    gPicture = folder + QStringLiteral("/picture.png");
    gDocument = folder + QStringLiteral("/document.pdf");
    for (const QString& path : {gPicture, gDocument}) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("bytes of the run's file");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool asHTML = (data[0] & 1) != 0;
    const bool withText = (data[0] & 2) != 0;
    const QList<QByteArray> pieces =
        FuzzSupport::Pieces(FuzzSupport::Bytes(data + 1, size - 1), 16);
    QStringList records;
    for (const QByteArray& piece : pieces)
        records.append(QString::fromUtf8(piece));
    CheckMarkup(records, asHTML, withText ? records.value(0) : QString());
    return 0;
}
