// Picture files of any make (the upload pipeline reads what the user drops):
// whatever the bytes, the header reading and the reduced-scale reading give a
// size within the limits or nothing, and never crash. The input is written to
// one file per process and read back from it, as the pipeline reads.
#include "fuzz/FuzzSupport.h"
#include "platform/AppPaths.h"
#include "platform/ImageFiles.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

// The PDF reader loads through objects that the event loop deletes later: an
// application object, and its deferred deletions run after every input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // A PDF is read by the build's helper: the harness is not beside it.
    Platform::SetHelperFolderOverride(QStringLiteral(VORN_FUZZ_HELPER_FOLDER));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzSupport::InputFile(QStringLiteral("picture"), data, size);
    if (path.isEmpty())
        return 0;
    const std::optional<QSize> upright = ImageFiles::UprightSize(path);
    if (upright) {
        if (upright->width() < 0 || upright->height() < 0 ||
            qint64(upright->width()) * upright->height() > ImageFiles::kMaxPixels)
            FuzzSupport::Fail("a size beyond the limits was read from a header");
        // Decoding is kept to small pictures so that every input stays quick;
        // larger claims are tested by the header reading above.
        if (qint64(upright->width()) * upright->height() <= 250'000) {
            const QImage scaled = ImageFiles::ReadScaled(path, QSize(64, 64));
            if (!scaled.isNull() && (scaled.width() > 64 || scaled.height() > 64))
                FuzzSupport::Fail("a reduced reading is larger than asked");
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
