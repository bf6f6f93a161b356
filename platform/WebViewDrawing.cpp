#include "platform/WebViewDrawing.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace WebViewDrawing {

bool DrawInSoftware(const QStringList& driNodes, bool nvidia) {
    if (nvidia)
        return false;
    // A render node ("renderD128") is what OpenGL draws on a graphics device
    // through; a display node ("card0") alone only shows pictures.
    for (const QString& node : driNodes)
        if (node.startsWith(QLatin1String("renderD")))
            return false;
    return true;
}

void Choose() {
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
        !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return;
    const QStringList nodes = QDir(QStringLiteral("/dev/dri")).entryList(QDir::System);
    if (DrawInSoftware(nodes, QFileInfo::exists(QStringLiteral("/dev/nvidiactl"))))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace WebViewDrawing
