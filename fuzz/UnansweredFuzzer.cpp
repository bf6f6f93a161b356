// The records of writes whose answer never came, as a later run of VORN reads
// them back. Every NUL-separated piece of the input is one entry of the
// records' folder: its first byte (modulo 4) picks a record file, a file of
// another name, a folder or a link, the rest is the file's bytes. Each file
// is decoded alone, and the folder is read whole. A record that is read keeps the rules of a
// record, writes back as the same record, and the folder reads oldest first; nothing but its own
// record files is read, and a damaged file is left where it is.
#include "fuzz/FuzzSupport.h"
#include "platform/UnansweredWrites.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using UnansweredWrites::Kind;
using UnansweredWrites::Record;

QString gOutside; // a record file outside the folder that links lead to

// The rules every record read back keeps (platform/UnansweredWrites.h).
void CheckRules(const Record& record) {
    if (record.Blog <= 0 || !record.Since.isValid())
        FuzzSupport::Fail("a record without its blog or date");
    if (record.Type == Kind::Create && (record.Title.isEmpty() || record.Entry < 0))
        FuzzSupport::Fail("a create without its title");
    if (record.Type == Kind::Upload && (record.FileName.isEmpty() || record.Size < 0))
        FuzzSupport::Fail("an upload without its file");
}

// The texts as a file holds them: UTF-8 keeps every character but a lone
// surrogate, which a JSON escape can make.
QString AsStored(const QString& text) {
    return QString::fromUtf8(text.toUtf8());
}

bool Same(const Record& a, const Record& b) {
    return a.Type == b.Type && AsStored(a.Server) == AsStored(b.Server) && a.Blog == b.Blog &&
           AsStored(a.Title) == AsStored(b.Title) && AsStored(a.Document) == AsStored(b.Document) &&
           AsStored(a.FileName) == AsStored(b.FileName) && a.Size == b.Size && a.Since == b.Since &&
           a.Entry == b.Entry && a.Said == b.Said && AsStored(a.Author) == AsStored(b.Author) &&
           AsStored(a.SentName) == AsStored(b.SentName) && a.AutoRename == b.AutoRename;
}

// A record that is read writes back (a create whose answer came is written
// over itself) as the same record.
void CheckWritesBack(const Record& record) {
    CheckRules(record);
    const std::optional<Record> again = UnansweredWrites::Decode(UnansweredWrites::Encode(record));
    if (!again || !Same(*again, record))
        FuzzSupport::Fail("a record does not write back as itself");
}

// Puts the piece into the folder; the name of a record file it makes, else
// empty text.
QString Place(const QDir& folder, int index, const QByteArray& piece) {
    const char form = piece.isEmpty() ? 0 : piece.at(0);
    const QByteArray body = piece.mid(1);
    const QString number = QString::number(index);
    switch (form % 4) {
    case 1: { // a file of another name: never read
        QFile file(folder.filePath(number + QStringLiteral(".txt")));
        if (file.open(QIODevice::WriteOnly))
            file.write(body);
        return {};
    }
    case 2: // a folder with a record's name
        folder.mkdir(number + QStringLiteral(".json"));
        return {};
    case 3: // a link with a record's name, to a readable record elsewhere
        QFile::link(gOutside, folder.filePath(number + QStringLiteral(".json")));
        return {};
    default: {
        const QString name = number + QStringLiteral(".json");
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(body);
        return name;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    const QString root = FuzzSupport::PrivateFolder();
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    gOutside = root + QStringLiteral("/outside.json");
    Record outside;
    outside.Blog = 1;
    outside.Title = QStringLiteral("Outside");
    outside.Since = QDateTime::currentDateTimeUtc();
    QFile file(gOutside);
    if (file.open(QIODevice::WriteOnly))
        file.write(UnansweredWrites::Encode(outside));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 6);
    for (const QByteArray& piece : pieces)
        if (const std::optional<Record> record = UnansweredWrites::Decode(piece.mid(1)))
            CheckWritesBack(*record);

    const QString path = UnansweredWrites::Folder();
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    const QDir folder(path);
    QHash<QString, QByteArray> files;
    for (int i = 0; i < pieces.size(); ++i) {
        const QString name = Place(folder, i, pieces[i]);
        if (!name.isEmpty())
            files.insert(name, pieces[i].mid(1));
    }

    const QList<Record> records = UnansweredWrites::ReadAll();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        if (!files.contains(record.Id))
            FuzzSupport::Fail("a record read from something other than a record file");
        const std::optional<Record> alone = UnansweredWrites::Decode(files.value(record.Id));
        if (!alone || !Same(*alone, record))
            FuzzSupport::Fail("a file reads otherwise in the folder than alone");
        CheckWritesBack(record);
        if (i > 0 && record.Since < records[i - 1].Since)
            FuzzSupport::Fail("the records are not oldest first");
    }
    for (const QString& name : files.keys())
        if (!QFileInfo::exists(folder.filePath(name)))
            FuzzSupport::Fail("reading the folder removed a file");
    if (!QFileInfo::exists(gOutside))
        FuzzSupport::Fail("reading the folder removed a file outside it");
    return 0;
}
