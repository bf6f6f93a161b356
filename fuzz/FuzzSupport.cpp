/*
 * Turns the fuzzer's raw input into what the harnesses consume: byte views, NUL-separated pieces,
 * or a file on disk. InputFile builds on PrivateFolder, whose static folder is created at the
 * first call and shared by later ones.
 */
#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace FuzzSupport {

QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

QList<QByteArray> Pieces(const QByteArray& input, int most) {
    QList<QByteArray> pieces;
    qsizetype start = 0;
    // Stops one short of `most` to leave room for the remainder: with most = 3, "a\0b\0c\0d" gives
    // "a", "b" and "c\0d". Empty input still gives one empty piece.
    while (pieces.size() < most - 1) {
        const qsizetype end = input.indexOf('\0', start);
        if (end < 0)
            break;
        pieces.append(input.mid(start, end - start));
        start = end + 1;
    }
    pieces.append(input.mid(start));
    return pieces;
}

QString PrivateFolder() {
    // QTemporaryDir makes the folder with mkdtemp(): a random name, 0700. In
    // memory where there is a place for it: the inputs need not reach a disk.
    static const QTemporaryDir folder(QDir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                               ? QStringLiteral("/dev/shm")
                                               : QDir::tempPath())
                                          .filePath(QStringLiteral("vorn-fuzz-XXXXXX")));
    return folder.isValid() ? folder.path() : QString();
}

QString InputFile(const QString& name, const uint8_t* data, size_t size, const QByteArray& prefix) {
    const QString folder = PrivateFolder();
    if (folder.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    // Truncating keeps the tail of a longer earlier input out of this one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(prefix);
    file.write(Bytes(data, size));
    // The QFile closes on return, flushing its buffer before the caller opens the path.
    return path;
}

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace FuzzSupport
