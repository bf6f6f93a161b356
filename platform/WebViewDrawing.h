#pragma once

#include <QStringList>

// How Qt draws this run's web views, chosen once, after the application
// object and before the first web view is made.
//
// Qt draws a web view through OpenGL unless told otherwise. On a machine with
// no graphics device to draw with (no render node in /dev/dri and no NVIDIA
// device: Xvfb, many remote desktops and virtual machines, containers),
// OpenGL can only be Mesa's processor renderer, which first compiles its
// shaders on the window's thread; that held the first preview back by about
// a quarter of a second. Qt's own software renderer draws the same pictures
// without it, so such a machine draws in software; with a graphics device
// OpenGL stays. A choice made with QT_QUICK_BACKEND or QSG_RHI_BACKEND stands.
namespace WebViewDrawing {

// Whether to draw in software, given the names of the files in /dev/dri and
// whether /dev/nvidiactl is there.
bool DrawInSoftware(const QStringList& driNodes, bool nvidia);

// Looks at the devices and chooses as above.
void Choose();

} // namespace WebViewDrawing
