/*
 * Builds the body as a list of pieces, each text or a device, and hands them out in order through
 * readData. Parts are added first, then Finish closes the body and opens the device. mLength grows
 * with each piece and mRead with the bytes handed out; bytesAvailable is worked out from the two.
 */
#include "dataapi/MultipartBody.h"

#include <cstring>

MultipartBody::MultipartBody(QByteArray boundary) : mBoundary(std::move(boundary)) {}

QByteArray MultipartBody::PartHead(const Headers& headers) const {
    QByteArray head = "--" + mBoundary + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

// Text joins a preceding text piece; a new piece starts only at the beginning or after a device.
// One file part followed by Finish thus gives three pieces: text, device, text.
void MultipartBody::AddBytes(const QByteArray& bytes) {
    if (!mPieces.empty() && !mPieces.back().Device)
        mPieces.back().Bytes += bytes;
    else
        mPieces.push_back(Piece{bytes, nullptr, bytes.size()});
    mPieces.back().Size = mPieces.back().Bytes.size();
    mLength += bytes.size();
}

void MultipartBody::AddPart(const Headers& headers, const QByteArray& content) {
    AddBytes(PartHead(headers) + content + "\r\n");
}

void MultipartBody::AddPart(const Headers& headers, std::unique_ptr<QIODevice> content,
                            qint64 size) {
    AddBytes(PartHead(headers));
    mPieces.push_back(Piece{{}, std::move(content), qMax<qint64>(0, size)});
    mLength += mPieces.back().Size;
    AddBytes("\r\n");
}

void MultipartBody::Finish() {
    AddBytes("--" + mBoundary + "--\r\n");
    open(QIODevice::ReadOnly);
}

qint64 MultipartBody::bytesAvailable() const {
    return (mLength - mRead) + QIODevice::bytesAvailable();
}

qint64 MultipartBody::readData(char* data, qint64 maxSize) {
    qint64 done = 0;
    while (done < maxSize && mAt < mPieces.size()) {
        Piece& piece = mPieces[mAt];
        const qint64 want = qMin(maxSize - done, piece.Size - mInPiece);
        qint64 got = 0;
        if (want > 0) {
            if (piece.Device) {
                got = piece.Device->read(data + done, want);
                if (got <= 0) // the file ended early or cannot be read: the body is cut
                    return done > 0 ? done : -1;
            } else {
                memcpy(data + done, piece.Bytes.constData() + mInPiece, size_t(want));
                got = want;
            }
        }
        done += got;
        mInPiece += got;
        mRead += got;
        // A piece of size 0 is passed here without a read, so an empty file does not end the body.
        if (mInPiece >= piece.Size) {
            ++mAt;
            mInPiece = 0;
        }
    }
    // -1 marks the end of the body, as distinct from 0 for a call that asked for nothing.
    if (done == 0 && mAt >= mPieces.size())
        return -1;
    return done;
}
