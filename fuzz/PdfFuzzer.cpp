// PDF files handed to the upload pipeline: whatever the bytes, the first
// page's rendering gives a picture within its bounds or nothing, and never
// crashes.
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
    // Every input is a PDF to the reader: the signature comes first.
    const QString path =
        FuzzSupport::InputFile(QStringLiteral("page.pdf"), data, size, "%PDF-1.4\n");
    if (path.isEmpty())
        return 0;
    if (!ImageFiles::IsPdf(path))
        FuzzSupport::Fail("a file starting with the PDF signature is not taken as a PDF");
    // The rendering reads the page size as the size reading does; each input
    // is loaded once, so that the harness stays quick.
    const QImage first = ImageFiles::ReadScaled(path, QSize(48, 48));
    if (!first.isNull() && (first.width() > 48 || first.height() > 48))
        FuzzSupport::Fail("a page rendering larger than asked");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
