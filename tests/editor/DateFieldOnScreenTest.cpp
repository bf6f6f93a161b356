// The toolbar's date field under real keys, on a real X server with a window
// manager (under xvfb-run with openbox): a date and time typed into it key by
// key, as a writer types it, is read and deployed as meant.

#include "editor/EditEntry.h"
#include "editor/Register.h"
#include "tests/entrylist/ListFixture.h"
#include "tests/entrylist/OnScreenFixture.h"
#include "tests/support/StandInServer.h"
#include "tests/support/Waits.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const AppTestSupport::AtStart kRegister([] { RegisterEditorWindow(); });

class DateFieldOnScreen : public OnScreenTest {
protected:
    StandInServer server;
    int site = 0;
    EditEntry* editor = nullptr;

    void SetUp() override {
        OnScreenTest::SetUp();
        if (IsSkipped())
            return;
        app->ShowMetadata = QStringLiteral("false");
        app->DeployTextFormat = QStringLiteral("Markdown");
        server.AddUser("melody", "secret");
        site = server.AddSite("Blog");
        AppTestSupport::ConnectTo(*app, server, "melody", "secret");
        app->CurrentSetting = QJsonObject{{"Endpoint", app->Endpoint}};
        editor = qobject_cast<EditEntry*>(app->EntryPoints.NewEntry(false));
        ASSERT_NE(editor, nullptr);
        editor->BlogID = site;
        editor->APISettings = AppTestSupport::EditorSettingsFor(server, site, app->Endpoint);
        editor->BodyArea()->setPlainText("# Dated\n\nText.");
    }

    void TearDown() override {
        DropEditors();
        QTest::qWait(0);
    }

    // The editor in front with the keyboard focus in its date field, whose
    // text is selected (the next key replaces it); the time field holds `time`.
    bool FocusDateField(const QString& time) {
        editor->show();
        editor->raise();
        editor->activateWindow();
        if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == editor; }, 3000))
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                               QString::number(editor->winId())});
        if (!QTest::qWaitFor(
                [&] {
                    return QApplication::activeWindow() == editor &&
                           editor->YMDField()->isVisible();
                },
                20000))
            return false;
        editor->HMSField()->setText(time);
        editor->YMDField()->setFocus(Qt::OtherFocusReason);
        editor->YMDField()->selectAll();
        return QTest::qWaitFor([&] { return editor->YMDField()->hasFocus(); }, 5000);
    }

    bool Type(const QString& text) {
        return DesktopSession::TypeText(QString::number(editor->winId()), text);
    }

    void WaitForDeploy() {
        QDeadlineTimer deadline(20000);
        while (editor->DeployPending() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(editor->DeployPending()) << "the deploy never ended";
    }
};

} // namespace

// Typed whole, the date and time stay together until the last key and then
// go to their two fields; the deploy sends them as typed.
TEST_F(DateFieldOnScreen, ADateAndTimeTypedKeyByKeyIsDeployedAsTyped) {
    ASSERT_TRUE(FocusDateField(QStringLiteral("03:04:05"))) << "the date field never had the keys";
    ASSERT_TRUE(Type(QStringLiteral("2026-12-29 10:15:00")));
    ASSERT_TRUE(
        WaitForEqual([&] { return editor->HMSField()->text(); }, QStringLiteral("10:15:00")));
    EXPECT_EQ(editor->YMDField()->text(), "2026-12-29");

    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_GT(editor->EntryID, 0) << "the deploy was refused";
    EXPECT_EQ(server.Entry(editor->EntryID)->value("date").toString(), "2026-12-29T10:15:00+09:00");
}

// A shorter form stays whole while typed and goes to the two fields when the
// field is left by Tab; a time that is none is refused with what was read.
TEST_F(DateFieldOnScreen, AShorterFormSplitsWhenTheFieldIsLeftAndANonTimeIsRefused) {
    ASSERT_TRUE(FocusDateField(QStringLiteral("03:04:05")));
    ASSERT_TRUE(Type(QStringLiteral("2026-12-30 9:5")));
    ASSERT_TRUE(
        WaitForEqual([&] { return editor->YMDField()->text(); }, QStringLiteral("2026-12-30 9:5")));
    EXPECT_EQ(editor->HMSField()->text(), "03:04:05");
    ASSERT_TRUE(DesktopSession::SendKeys(QString::number(editor->winId()), QStringLiteral("Tab")));
    ASSERT_TRUE(
        WaitForEqual([&] { return editor->HMSField()->text(); }, QStringLiteral("09:05:00")));
    EXPECT_EQ(editor->YMDField()->text(), "2026-12-30");

    ASSERT_TRUE(FocusDateField(QStringLiteral("03:04:05")));
    ASSERT_TRUE(Type(QStringLiteral("2026-12-30 25:10")));
    ASSERT_TRUE(WaitForEqual([&] { return editor->YMDField()->text(); },
                             QStringLiteral("2026-12-30 25:10")));
    seam.Requests.clear();
    editor->UpdateEntry();
    ASSERT_EQ(seam.Requests.size(), 1);
    EXPECT_EQ(seam.Requests[0].Explanation,
              "The date fields do not form a valid date: 2026-12-30 25:10:00.\n"
              "There is no hour 25: hours go from 0 to 23.");
    EXPECT_EQ(server.Count("POST", QStringLiteral("/sites/%1/entries").arg(site)), 0);
}

// Pasted by its key, a date and time comes whole: it is split at once, in
// whatever form it came.
TEST_F(DateFieldOnScreen, ADateAndTimePastedByItsKeyIsSplitAtOnce) {
    ASSERT_TRUE(FocusDateField(QStringLiteral("03:04:05")));
    QApplication::clipboard()->setText(QStringLiteral("2026-12-31T08:30"));
    ASSERT_TRUE(
        DesktopSession::SendKeys(QString::number(editor->winId()), QStringLiteral("ctrl+v")));
    ASSERT_TRUE(
        WaitForEqual([&] { return editor->HMSField()->text(); }, QStringLiteral("08:30:00")));
    EXPECT_EQ(editor->YMDField()->text(), "2026-12-31");
}
