// A call made off the GUI thread: the window's user input waits while the
// GUI thread's own loop goes on, the result comes back only to a receiver
// that still exists.

#include "platform/OffThreadCall.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <atomic>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace {

class Window : public QWidget {
public:
    Window() {
        auto* layout = new QVBoxLayout(this);
        Field = new QLineEdit(this);
        Button = new QPushButton(QStringLiteral("Press"), this);
        layout->addWidget(Field);
        layout->addWidget(Button);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QLineEdit* Field;
    QPushButton* Button;
    int Results = 0;
};

} // namespace

TEST(OffThreadCall, InputWaitsWhileTheLoopRunsAndTheResultComesBackOnTheGuiThread) {
    auto* window = new Window();
    window->show();
    Window other; // a window of its own, waiting for nothing
    other.setAttribute(Qt::WA_DeleteOnClose, false);
    other.show();
    QSignalSpy otherPresses(other.Button, &QPushButton::clicked);
    QPointer<Window> guard(window);
    QSignalSpy presses(window->Button, &QPushButton::clicked);
    auto release = std::make_shared<QSemaphore>();
    Qt::HANDLE workThread = nullptr;
    Qt::HANDLE doneThread = nullptr;
    int value = 0;
    OffThreadCall::Run(
        window,
        [release, &workThread] {
            workThread = QThread::currentThreadId();
            release->acquire();
            return 42;
        },
        [window, &doneThread, &value](int result) {
            doneThread = QThread::currentThreadId();
            value = result;
            ++window->Results;
            // Input already passes again here (a message box could be answered).
            QTest::keyClicks(window->Field, QStringLiteral("b"));
        });
    EXPECT_TRUE(OffThreadCall::Waiting());

    // The GUI thread's loop runs: timers fire, while keys, clicks and the
    // window manager's close are dropped.
    bool timerFired = false;
    QTimer::singleShot(0, [&timerFired] { timerFired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&timerFired] { return timerFired; }));
    QTest::keyClicks(window->Field, QStringLiteral("typed"));
    QTest::mouseClick(window->Button, Qt::LeftButton);
    QCloseEvent close; // as the window manager's close button sends it
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(window->windowHandle(), &close);
    QTest::qWait(0);
    EXPECT_EQ(window->Field->text(), QString());
    EXPECT_EQ(presses.count(), 0);
    EXPECT_TRUE(OffThreadCall::Holds(window));
    // Only the waiting window's input waits: the other one takes keys and
    // clicks meanwhile, and none of them reaches the waiting one later.
    EXPECT_FALSE(OffThreadCall::Holds(&other));
    QTest::keyClicks(other.Field, QStringLiteral("free"));
    QTest::mouseClick(other.Button, Qt::LeftButton);
    EXPECT_EQ(other.Field->text(), QStringLiteral("free"));
    EXPECT_EQ(otherPresses.count(), 1);
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Results, 0);

    release->release();
    ASSERT_TRUE(QTest::qWaitFor([window] { return window->Results == 1; }));
    EXPECT_FALSE(OffThreadCall::Waiting());
    EXPECT_EQ(value, 42);
    EXPECT_EQ(doneThread, QThread::currentThreadId());
    EXPECT_NE(workThread, doneThread);
    EXPECT_EQ(window->Field->text(), QStringLiteral("b"));
    QTest::mouseClick(window->Button, Qt::LeftButton);
    EXPECT_EQ(presses.count(), 1);
    // Code's own close is no user input and passed all along.
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&guard] { return guard.isNull(); }));
}

TEST(OffThreadCall, AReceiverDeletedMeanwhileNeverHearsOfTheResultAndInputPassesAgain) {
    auto* window = new Window();
    auto release = std::make_shared<QSemaphore>();
    auto heard = std::make_shared<std::atomic<int>>(0);
    for (int call = 0; call < 2; ++call)
        OffThreadCall::Run(
            window,
            [release] {
                release->acquire();
                return QStringLiteral("late");
            },
            [heard](const QString&) { ++*heard; });
    delete window;
    release->release(2);
    ASSERT_TRUE(QTest::qWaitFor([] { return !OffThreadCall::Waiting(); }));
    QTest::qWait(0);
    EXPECT_EQ(*heard, 0);

    // A work that throws gives a default-made result.
    QWidget receiver;
    std::optional<QString> result;
    OffThreadCall::Run(
        &receiver, []() -> QString { throw 1; }, [&result](const QString& text) { result = text; });
    ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }));
    EXPECT_EQ(*result, QString());

    QLineEdit field;
    field.show();
    QTest::keyClicks(&field, QStringLiteral("ok"));
    EXPECT_EQ(field.text(), QStringLiteral("ok"));
}
