#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>

#include <memory>
#include <vector>

// A multipart/form-data body (RFC 7578) that is read once, in order: its
// parts' texts are held in memory, a file's content is streamed from its
// open handle. It cannot seek back, so Qt's stack cannot send a request with
// it a second time (see HttpExchange.h): an upload reaches the server once.
// The bytes are those QHttpMultiPart writes: each part as "--boundary", its
// header lines and an empty line, its content and a line end; then
// "--boundary--" and a line end.
class MultipartBody : public QIODevice {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    explicit MultipartBody(QByteArray boundary);

    void AddPart(const Headers& headers, const QByteArray& content);
    // `content` open for reading, `size` bytes of it are sent.
    void AddPart(const Headers& headers, std::unique_ptr<QIODevice> content, qint64 size);
    // Ends the body; nothing is added after it. Opens the device for reading.
    void Finish();
    // Every byte of the body.
    qint64 Length() const { return mLength; }

    bool isSequential() const override { return true; }
    bool seek(qint64) override { return false; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Piece {
        QByteArray Bytes;                  // sent when Device is null
        std::unique_ptr<QIODevice> Device; // else Size bytes of it
        qint64 Size = 0;
    };
    void AddBytes(const QByteArray& bytes);
    QByteArray PartHead(const Headers& headers) const;

    QByteArray mBoundary;
    std::vector<Piece> mPieces;
    qint64 mLength = 0;
    qint64 mRead = 0;
    size_t mAt = 0;      // the piece being read
    qint64 mInPiece = 0; // bytes of it read
};
