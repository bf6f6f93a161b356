#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every harness shares: the input as bytes, and its pieces where one
// input stands for several files or replies.
namespace FuzzSupport {

// The input without a copy; valid while libFuzzer holds the data.
QByteArray Bytes(const uint8_t* data, size_t size);

// The input cut at every NUL byte into at most `most` pieces (the last one
// keeps the rest, NULs included).
QList<QByteArray> Pieces(const QByteArray& input, int most);

// Writes `prefix` and the input to a file of this process's own (one per
// name, rewritten for every input) and returns its path, or empty text.
QString InputFile(const QString& name, const uint8_t* data, size_t size,
                  const QByteArray& prefix = QByteArray());

// Stops the run: libFuzzer reports the input as a crash.
[[noreturn]] void Fail(const char* what);

} // namespace FuzzSupport
