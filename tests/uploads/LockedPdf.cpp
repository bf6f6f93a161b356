/*
 * Passes a PDF through qpdf in memory and hands back the encrypted bytes, turning a std::exception
 * thrown on the way into an empty array.
 */
#include "tests/uploads/LockedPdf.h"

// qpdf 11 warns unless told which of its pointer forms the code uses: none.
#define POINTERHOLDER_TRANSITION 4

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

QByteArray LockedPdf(const QByteArray& pdf) {
    try {
        QPDF document;
        // qpdf reads from these bytes without copying them, so `pdf` must stay unchanged until
        // write() is done.
        document.processMemoryFile("plain.pdf", pdf.constData(), size_t(pdf.size()));
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.setR6EncryptionParameters("secret", "owner", true, true, true, true, true, true,
                                         qpdf_r3p_full, true);
        writer.write();
        const auto buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          qsizetype(buffer->getSize()));
    } catch (const std::exception&) {
        return {};
    }
}
