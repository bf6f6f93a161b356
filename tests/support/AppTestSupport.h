#pragma once

#include "app/App.h"
#include "platform/OffThreadCall.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

class StandInServer;

// What every test of a window needs around VORN's own App object. The
// programs built with APP_MAIN (tests/CMakeLists.txt) run their suites
// against one App made by the shared main (tests/support/AppTestMain.cpp);
// closing the last window neither quits nor ends the event loop there.
namespace AppTestSupport {

// A step the shared main runs once the App object exists, before the first
// test: a window library's test program registers its entry points with it.
//   static const AppTestSupport::AtStart kRegister([] { RegisterEditorWindow(); });
class AtStart {
public:
    explicit AtStart(std::function<void()> step);
};
// Runs the steps, in the order they were made (the shared main calls it).
void RunAtStartSteps();

// Answers the application's message boxes in place of a dialog while it
// lives: each request is recorded, and the button captioned Answer is
// "pressed" (an empty Answer presses none, as closing the box would).
class PromptAnswerer {
public:
    explicit PromptAnswerer(const QString& answer = QString());
    ~PromptAnswerer();
    PromptAnswerer(const PromptAnswerer&) = delete;
    PromptAnswerer& operator=(const PromptAnswerer&) = delete;

    QList<MsgBoxRequest> Requests;
    QString Answer;
    // The messages of the requests, in order.
    QStringList Messages() const;
};

// Fixes the application's clock (App::CurrentTime, App::GetEpoc) while it
// lives; the system clock is back when it goes.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& now);
    ~FixedClock();
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void Set(const QDateTime& now) { mNow = now; }
    void Advance(qint64 seconds) { mNow = mNow.addSecs(seconds); }
    QDateTime Now() const { return mNow; }

private:
    QDateTime mNow;
};

// Points the application's connection settings at the stand-in server, as a
// saved connection would: Endpoint, CGIPath and DataAPIScript, the account
// and the API version.
void ConnectTo(class App& app, const StandInServer& server, const QString& user,
               const QString& password, const QString& version = QStringLiteral("v2"));

// An editor's own settings (its APISettings) for a blog of the stand-in, as an
// editor opened with the connection of ConnectTo holds them: the account
// melody/secret, version 2 and the endpoint given.
QJsonObject EditorSettingsFor(const StandInServer& server, int site, const QString& endpoint);

// Forgets the editors: an empty Window menu, no active editor or window, no
// editing state.
void ForgetEditors(class App& app);

// The base of a window suite's fixture: the App object, message boxes
// answered by seam (their requests in prompts), and no editors left from the
// test before. A suite's own SetUp calls WindowTest::SetUp() first.
class WindowTest : public ::testing::Test {
protected:
    class App* app = App();
    PromptAnswerer seam;
    QList<MsgBoxRequest>& prompts = seam.Requests;

    void SetUp() override {
        ASSERT_NE(app, nullptr);
        ForgetEditors(*app);
    }
};

// Waits until the requests that windows sent off the GUI thread have come
// back and their replies have been handled; a failure of the test when they
// do not.
inline void WaitForReplies() {
    EXPECT_TRUE(QTest::qWaitFor([] { return !OffThreadCall::Waiting(); }, 20000))
        << "a request off the GUI thread never came back";
}

} // namespace AppTestSupport
