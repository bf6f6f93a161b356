#pragma once

#include <QPixmap>
#include <QString>

// The pictures of the user interface, one global accessor each, named after
// the picture: SaveIconOff(), Vorn0() and so on. A picture is read from its
// file in the resources folder on its first successful use and kept for the
// rest of the run; every later call returns the same picture without touching
// the disk. A missing or unreadable file gives a null QPixmap (no picture) and
// is tried again at the next call. Call from the main thread, once the
// application object exists; elsewhere the result is null.
//
// The files are drawn at twice the size of the controls that show them and
// come back with a device pixel ratio of 2, so a pixmap's logical size is the
// control's size (AboutVurn: 72 by 72) and it stays sharp on dense screens.
#define VORN_PICTURE(name, file, points) QPixmap name();
#include "texts/PictureTable.inc"
#undef VORN_PICTURE

namespace Pictures {

struct PictureInfo {
    const char* name;
    QString fileName; // exactly as stored in the resources folder
    int points;       // the size of the controls that show it
};

// Every picture of the table, in table order (60).
const QList<PictureInfo>& All();

// Forgets every loaded picture. Only tests call this, so that one program can
// load the same picture from different folders.
void ForgetLoadedPicturesForTesting();

} // namespace Pictures
