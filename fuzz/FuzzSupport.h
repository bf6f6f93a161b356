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

// A folder of this process's own for the harnesses' files (in /dev/shm where
// it can be, else the temporary folder): made once, with a name nobody can
// guess, for its owner alone (0700), and removed when the run ends. Another user on the machine can
// neither read the inputs there nor plant a file or a link where a harness writes. Empty text when
// the temporary folder takes no folder.
QString PrivateFolder();

// Writes `prefix` and the input to a file of the private folder (one per
// name, rewritten for every input) and returns its path, or empty text.
QString InputFile(const QString& name, const uint8_t* data, size_t size,
                  const QByteArray& prefix = QByteArray());

// Stops the run: libFuzzer reports the input as a crash.
[[noreturn]] void Fail(const char* what);

} // namespace FuzzSupport
