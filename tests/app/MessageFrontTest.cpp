// A message box about a window that is still opening: it is in front of that
// window once the window shows, on a real X server with a window manager.

#include "app/MsgBox.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The window manager's stacking order, bottom first, as X window ids.
QList<quint64> Stacking() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(10000))
        return {};
    QList<quint64> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    auto matches = hex.globalMatch(QString::fromLatin1(xprop.readAllStandardOutput()));
    while (matches.hasNext())
        ids.append(matches.next().captured().toULongLong(nullptr, 16));
    return ids;
}

TEST(MessageInFront, ABoxOpenedBeforeItsWindowShowsIsInFrontOfItOnceItShows) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server with a window manager (xvfb-run with openbox)";
    QWidget window;
    window.setWindowTitle(QStringLiteral("Opening"));
    window.resize(700, 500);
    const MsgBoxRequest request =
        MsgBox::Request(&window, QStringLiteral("Something went wrong"), false,
                        QStringLiteral("While the window opened."), QStringLiteral("OK"), QString(),
                        QString(), QStringLiteral("Caution"));
    qsizetype boxAt = -1;
    qsizetype windowAt = -1;
    QElapsedTimer shownFor;
    QDeadlineTimer deadline(30000);
    QTimer watch;
    // The window opens while the box is up; once both have stood on the
    // screen for a moment, the order is read and the box is answered.
    QTimer::singleShot(500, &window, [&window] { window.show(); });
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QMessageBox*>(top); found && found->isVisible())
                box = found;
        if (!box)
            return;
        if (window.isVisible() && !shownFor.isValid())
            shownFor.start();
        if ((shownFor.isValid() && shownFor.elapsed() > 1500) || deadline.hasExpired()) {
            const QList<quint64> order = Stacking();
            boxAt = order.indexOf(quint64(box->winId()));
            windowAt = order.indexOf(quint64(window.winId()));
            watch.stop();
            box->done(0);
        }
    });
    watch.start(100);
    MsgBox::Show(request);
    ASSERT_TRUE(window.isVisible());
    ASSERT_GE(windowAt, 0) << "the window is not in the window manager's list";
    ASSERT_GE(boxAt, 0) << "the box is not in the window manager's list";
    EXPECT_GT(boxAt, windowAt) << "the box is behind the window it belongs to";
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    TestEnvironment::Prepare();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
