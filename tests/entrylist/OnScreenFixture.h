#pragma once

#include "tests/support/AppTestSupport.h"
#include "tests/support/DesktopSession.h"

#include <QMargins>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// The frame the window manager put around a window: left, right, top and
// bottom, as it announces them.
inline QMargins FrameExtents(const QString& window) {
    QProcess process;
    process.start(QStringLiteral("xprop"),
                  {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!process.waitForFinished(10000))
        return {};
    const QStringList numbers = QString::fromLatin1(process.readAllStandardOutput())
                                    .section(u'=', 1)
                                    .split(u',', Qt::SkipEmptyParts);
    if (numbers.size() != 4)
        return {};
    return QMargins(numbers[0].trimmed().toInt(), numbers[2].trimmed().toInt(),
                    numbers[1].trimmed().toInt(), numbers[3].trimmed().toInt());
}

// A window test on a real X server with a window manager (under xvfb-run with
// openbox): skipped without one; message boxes are answered with OK.
class OnScreenTest : public AppTestSupport::WindowTest {
protected:
    void SetUp() override {
        QString why;
        if (!DesktopSession::Available(&why))
            GTEST_SKIP() << why.toStdString();
        WindowTest::SetUp();
        seam.Answer = QStringLiteral("OK");
    }
};
