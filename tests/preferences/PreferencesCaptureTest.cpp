// The Capture panel's capture button against a real App object and the Data
// API stand-in: a capture by the panel's controls uploaded through the upload
// run with its feedback shown, and a cancelled one that uploads nothing.

#include "app/App.h"
#include "capture/CaptureOverlay.h"
#include "capture/Register.h"
#include "preferences/Preferences.h"
#include "preferences/Register.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"
#include "tests/support/Waits.h"
#include "uploads/Register.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A constant at namespace scope, so the three registrations are handed over during static
// initialisation, before a test in this file can run.
const AppTestSupport::AtStart kRegister([] {
    RegisterUploadPipeline();
    RegisterCaptureLibrary();
    RegisterPreferencesWindow();
});

class CapturePanelTest : public AppTestSupport::WindowTest {
protected:
    StandInServer server;
    Preferences* w = nullptr;

    void SetUp() override {
        WindowTest::SetUp();
        server.AddUser(QStringLiteral("melody"), QStringLiteral("secret"));
        const int site = server.AddSite(QStringLiteral("Blog"));
        AppTestSupport::ConnectTo(*app, server, QStringLiteral("melody"), QStringLiteral("secret"));
        app->BlogID = QString::number(site);
        // With thumbnail, reduction and conversion off, one capture makes one asset. The tests
        // wait for an exact number of assets, so an extra file would change what they wait for.
        app->Thumbnail = QStringLiteral("false");
        app->Reduction = QStringLiteral("false");
        app->ConvertFrom.clear();
        // Two rules, so that the folder shows which one matched: panel.png has to go to images/ by
        // its extension, while the catch-all rule would put it in files/.
        app->ItemsJSON = QJsonObject{
            {"0", QJsonObject{{"label", "Default"}, {"extensions", "*"}, {"path", "files/"}}},
            {"1", QJsonObject{{"label", "Images"}, {"extensions", "png"}, {"path", "images/"}}}};
        w = Preferences::Instance();
        ASSERT_NE(w, nullptr);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        w->PreferencesPanel()->setCurrentIndex(Preferences::kPanelCapture);
        ASSERT_TRUE(WaitForEqual([&] { return w->ContentArea()->height(); }, 265))
            << "the Capture panel's height";
        // The window takes its content's height on the layout's next turn.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->height() == w->sizeHint().height(); }))
            << "the window never took the Capture panel's height";
        // The panel's controls as they stand count, saved or not.
        w->FormatMenu()->setCurrentText(QStringLiteral("png"));
        w->CaptureBasenameField()->setText(QStringLiteral("panel"));
        // Without a timestamp the uploaded name is exactly panel.png. With the hide option off the
        // window stays on screen, which WaitSeeingFeedback needs, since isVisible() is false for
        // the children of a hidden window.
        w->CaptureAddTSCB()->setChecked(false);
        w->CaptureHideMeCB()->setChecked(false);
        w->CaptureResizeCB()->setChecked(true);
    }

    // Waits for `done`, noting whether the feedback was on screen meanwhile.
    bool WaitSeeingFeedback(const std::function<bool()>& done, bool* feedbackSeen) {
        QElapsedTimer clock;
        clock.start();
        // The condition is polled at short intervals because the feedback may be up only briefly.
        // The flag is set here and not cleared, so the caller has to start it at false.
        while (!done() && clock.elapsed() < 30000) {
            if (w->CautureProgress()->isVisible() && w->CaptureStatusLabel()->isVisible())
                *feedbackSeen = true;
            // The wait also runs the event loop; without it neither the upload nor the feedback
            // would move on.
            QTest::qWait(1);
        }
        // Asked once more, so a condition that comes true just as the time runs out still counts.
        return done();
    }

    // Finds the overlay among the application's top-level widgets and passes over one that is not
    // visible. Null means none is up yet, which lets a caller poll it.
    CaptureOverlay::OverlayWindow* Overlay() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* overlay = qobject_cast<CaptureOverlay::OverlayWindow*>(widget);
                overlay && overlay->isVisible())
                return overlay;
        }
        return nullptr;
    }
};

TEST_F(CapturePanelTest, ACaptureIsUploadedWithItsFeedbackShownUntilTheRunEnds) {
    w->CaptureModeRB(2)->setChecked(true);
    const int height = w->height();
    bool feedbackSeen = false;
    w->CaptureButton()->click();
    // Both halves are needed: the asset reaches the server before the run has put its feedback
    // away, so waiting for the count alone would let the checks below run too early.
    ASSERT_TRUE(WaitSeeingFeedback(
        [&] { return server.Assets().size() == 1 && !w->CautureProgress()->isVisible(); },
        &feedbackSeen));
    EXPECT_TRUE(feedbackSeen);
    EXPECT_FALSE(w->CaptureStatusLabel()->isVisible());
    // The feedback must fit into the panel as it is, without resizing the window.
    EXPECT_EQ(w->height(), height);
    EXPECT_TRUE(w->CaptureButton()->isEnabled());
    const auto asset = server.Assets().first();
    EXPECT_EQ(asset.FileName, QStringLiteral("panel.png"));
    EXPECT_EQ(asset.Folder, QStringLiteral("images"));
    // Halved: the primary screen's width, in half.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The screen's size is in device-independent pixels and the capture in real ones: 1280 at a
    // ratio of 1.5 is 1920, so the halved picture is 960 wide.
    const int width = int(screen->size().width() * screen->devicePixelRatio());
    EXPECT_EQ(QImage::fromData(asset.Bytes).width(), width / 2);
    // Without a notification service the run ends in a note.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().Message, "Upload complete.");
}

// Nothing takes a panel capture's markup: the completion names each file that
// went up, the capture and its thumbnail, with its address, and the markup an
// entry would get is on the clipboard.
TEST_F(CapturePanelTest, TheCompletionNamesWhatWentUpAndWhereAndTheMarkupIsOnTheClipboard) {
    // Turns on what SetUp turned off, so this capture makes two assets, the picture and its
    // thumbnail, and the wait below counts to two.
    app->Thumbnail = QStringLiteral("true");
    app->ThumbnailSize = QStringLiteral("120");
    app->TextFormat = QStringLiteral("Markdown");
    // Emptied first, so that text left by an earlier test cannot pass for this capture's markup.
    QGuiApplication::clipboard()->clear();
    w->CaptureModeRB(2)->setChecked(true);
    w->CaptureButton()->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server.Assets().size() == 2 && !w->CautureProgress()->isVisible(); }, 30000));
    // One note has to cover both files. The check is fatal because first() must not be called on
    // an empty list.
    ASSERT_EQ(prompts.size(), 1);
    const QString said = prompts.first().Explanation;
    for (const auto& asset : server.Assets()) {
        SCOPED_TRACE(asset.FileName.toStdString());
        EXPECT_TRUE(
            said.contains(asset.FileName + QStringLiteral(" is on the server at ") + asset.Url))
            << said.toStdString();
        EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(asset.Url));
    }
    EXPECT_TRUE(said.endsWith(QLatin1String("Its markup is on the clipboard.")))
        << said.toStdString();
}

TEST_F(CapturePanelTest, ACancelledCaptureUploadsNothingAndSaysNothing) {
    w->CaptureModeRB(0)->setChecked(true);
    w->CaptureButton()->click();
    CaptureOverlay::OverlayWindow* overlay = nullptr;
    // The lambda stores the overlay as it tests for it, so the pointer is ready for the key press
    // once the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (overlay = Overlay()) != nullptr; }))
        << "the capture's overlay never showed";
    // A second press while the capture runs does not start another.
    EXPECT_FALSE(w->CaptureButton()->isEnabled());
    QTest::keyClick(overlay, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->CaptureButton()->isEnabled(); }))
        << "the capture button never came back";
    // An upload that does not happen cannot be waited for; this pause gives a wrongly started one
    // time to show itself.
    QTest::qWait(100);
    EXPECT_TRUE(server.Assets().isEmpty());
    EXPECT_FALSE(w->CautureProgress()->isVisible());
    EXPECT_FALSE(w->CaptureStatusLabel()->isVisible());
    EXPECT_TRUE(prompts.isEmpty())
        << (prompts.isEmpty() ? "" : prompts.first().Message.toStdString());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(CapturePanelTest, TheShadowBoxIsForWindowCapturesOnly) {
    // Mode 1 comes first and last, so the box is seen to come back on after the other modes have
    // turned it off.
    for (const int mode : {1, 0, 2, 1}) {
        w->CaptureModeRB(mode)->click();
        EXPECT_EQ(w->CaptureWithDontShadowCB()->isEnabled(), mode == 1) << mode;
    }
}

// Run by hand: the panel during an upload, in $VORN_SCREENSHOT_DIR.
TEST_F(CapturePanelTest, DISABLED_Screenshots) {
    const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty());
    QDir().mkpath(folder);
    w->CaptureModeRB(2)->setChecked(true);
    // Slows the answer to the upload, so the feedback stays up long enough to be pictured.
    server.SetReplyDelay(1500, 1, QStringLiteral("/assets/upload"));
    w->CaptureButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The label reads "Uploading..." from the start, so its text has to be checked for the
        // file's name as well.
        return w->CaptureStatusLabel()->isVisible() &&
               w->CaptureStatusLabel()->text().contains(QStringLiteral("panel"));
    })) << "the status line never named the upload";
    QTest::qWait(200);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/capture-panel-uploading.png")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.Assets().size() == 1 && !w->CautureProgress()->isVisible(); }, 10000))
        << "the upload never ended";
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/capture-panel-after.png")));
}

} // namespace
