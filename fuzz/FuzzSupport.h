#pragma once

#include <QByteArray>
#include <QList>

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

// Stops the run: libFuzzer reports the input as a crash.
[[noreturn]] void Fail(const char* what);

} // namespace FuzzSupport
