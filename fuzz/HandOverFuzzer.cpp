// The message a second launch sends to the running VORN: it gives a list of
// non-empty paths, or nothing.
#include "app/SingleInstance.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<QStringList> files =
        SingleInstance::ParseHandOver(FuzzSupport::Bytes(data, size));
    if (files)
        for (const QString& file : *files)
            if (file.isEmpty())
                FuzzSupport::Fail("an empty path was handed over");
    return 0;
}
