/*
 * Reads the pictures of the user interface from disk on demand and keeps them for later calls. The
 * picture table is included three times, to make the indexes, the list that All returns and the
 * global accessors, so the three agree in order and number. Each accessor passes its index and
 * file name to Load, which fills one shared store.
 */
#include "texts/Pictures.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QThread>

namespace Pictures {

namespace {
enum Index {
#define VORN_PICTURE(name, file, points) k##name,
#include "texts/PictureTable.inc"
#undef VORN_PICTURE
    // Comes after the table's last entry and so equals the number of pictures.
    kPictureCount
};

struct Store {
    QPixmap pixmaps[kPictureCount];
};

// The loaded pictures live until the application object goes away: pixmaps must not
// outlive it.
Store*& TheStore() {
    static Store* store = nullptr;
    return store;
}

// The pointer is cleared too, so a later application object starts with a new store and registers
// this routine again.
void DropStore() {
    delete TheStore();
    TheStore() = nullptr;
}

QPixmap Load(int index, const char* fileName) {
    // Pixmaps belong to the main thread of a GUI application.
    QCoreApplication* app = QCoreApplication::instance();
    // The cast also gives null when there is no application object, so that case ends here too.
    if (!qobject_cast<QGuiApplication*>(app) || QThread::currentThread() != app->thread())
        return QPixmap();
    Store*& store = TheStore();
    if (store && !store->pixmaps[index].isNull())
        return store->pixmaps[index];

    const QString folder = Platform::ResourcesFolder();
    if (!QFileInfo(folder).isDir())
        return QPixmap();
    QImageReader reader(folder + QLatin1Char('/') + QString::fromUtf8(fileName));
    const QImage image = reader.read();
    if (image.isNull())
        return QPixmap();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(2.0);

    if (!store) {
        store = new Store;
        // Qt runs the routine while the application object is being destroyed. It is registered
        // once per store, on the first picture that loads.
        qAddPostRoutine(DropStore);
    }
    store->pixmaps[index] = pixmap;
    return pixmap;
}
} // namespace

const QList<PictureInfo>& All() {
    static const QList<PictureInfo> all = {
#define VORN_PICTURE(name, file, points) {#name, QString::fromUtf8(file), points},
#include "texts/PictureTable.inc"
#undef VORN_PICTURE
    };
    return all;
}

void ForgetLoadedPicturesForTesting() {
    // The store itself stays, so its clean-up routine is not registered twice.
    if (Store* store = TheStore())
        for (QPixmap& pixmap : store->pixmaps)
            pixmap = QPixmap();
}

} // namespace Pictures

#define VORN_PICTURE(name, file, points)                                                           \
    QPixmap name() {                                                                               \
        return Pictures::Load(Pictures::k##name, file);                                            \
    }
#include "texts/PictureTable.inc"
#undef VORN_PICTURE
