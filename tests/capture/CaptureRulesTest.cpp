#include "capture/CaptureRules.h"
#include "capture/CaptureOverlay.h"
#include "capture/ScreenCapture.h"
#include "capture/X11Windows.h"
#include "tests/support/TestFiles.h"

#include "tests/support/Printers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xcb/xproto.h>

using CaptureRules::Kind;

namespace {

QDateTime At(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

} // namespace

// ---- The file name and its place ----

struct NameCase {
    const char* basename;
    const char* addTS;
    const char* format;
    QDateTime now;
    const char* expected;
};

TEST(CaptureName, FollowsBaseNameTimeStampAndFormat) {
    const NameCase cases[] = {
        // Start values.
        {"screen", "true", "png", At(2026, 12, 19, 14, 30, 59), "screen-20261219143059.png"},
        // Every field of the stamp has two digits; the year is never extended.
        {"screen", "TRUE", "png", At(2026, 2, 3, 9, 5, 7), "screen-20260203090507.png"},
        {"shot", "true", "jpeg", At(987, 2, 3, 0, 0, 0), "shot-9870203000000.jpeg"},
        // No time stamp; an empty base name leaves only the format.
        {"screen", "false", "pdf", At(2026, 2, 3, 9, 5, 7), "screen.pdf"},
        {"", "", "png", At(2026, 2, 3, 9, 5, 7), ".png"},
        // A base name never names a folder.
        {"../x", "false", "png", At(2026, 2, 3, 9, 5, 7), ".._x.png"},
        {"a/b", "false", "gif", At(2026, 2, 3, 9, 5, 7), "a_b.gif"},
    };
    for (const NameCase& c : cases) {
        CaptureRules::Settings s;
        s.Basename = QString::fromUtf8(c.basename);
        s.AddTS = QString::fromUtf8(c.addTS);
        s.Format = QString::fromUtf8(c.format);
        EXPECT_EQ(CaptureRules::FileName(s, c.now), QString::fromUtf8(c.expected)) << c.basename;
    }
    CaptureRules::Settings nul;
    nul.Basename = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    nul.AddTS = QStringLiteral("false");
    EXPECT_EQ(CaptureRules::FileName(nul, QDateTime()), QStringLiteral("a_b.png"));
}

TEST(CaptureName, EachCaptureHasAFolderOfItsOwnInsideTheCaptureFolder) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/screencapture");
    const QDateTime now = At(2026, 2, 3, 9, 5, 7);
    CaptureRules::Settings s;
    const QString first = CaptureRules::NewCaptureFile(folder, s, now);
    const QString second = CaptureRules::NewCaptureFile(folder, s, now);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    // Same name, same second, different folders: the second never overwrites the first.
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("screen-20260203090507.png"));
    EXPECT_EQ(QFileInfo(first).fileName(), QFileInfo(second).fileName());
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    EXPECT_TRUE(QFileInfo(first).absoluteDir().exists());
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(QFileInfo(QFileInfo(first).absolutePath()).absolutePath(),
              QDir(folder).canonicalPath());
    // The unique folder: 32 hexadecimal digits, "-" and the seconds since 1904.
    const QString unique = QFileInfo(first).absoluteDir().dirName();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{32}-[0-9]+$")).match(unique).hasMatch())
        << unique;
    // Captures are the owner's alone, at every level.
    EXPECT_TRUE(TestFiles::OwnerOnly(folder));
    EXPECT_TRUE(TestFiles::OwnerOnly(QFileInfo(first).absolutePath()));

    s.Basename = QStringLiteral("../x");
    s.AddTS = QStringLiteral("false");
    const QString escaped = CaptureRules::NewCaptureFile(folder, s, now);
    EXPECT_TRUE(escaped.startsWith(QDir(folder).canonicalPath() + u'/')) << escaped;
    EXPECT_EQ(QFileInfo(escaped).fileName(), QStringLiteral(".._x.png"));
    // "." and ".." would be the folder itself or the one above it.
    s.Format.clear();
    s.Basename.clear();
    EXPECT_TRUE(CaptureRules::NewCaptureFile(folder, s, now).isEmpty());
    s.Basename = QStringLiteral(".");
    EXPECT_TRUE(CaptureRules::NewCaptureFile(folder, s, now).isEmpty());
}

TEST(CaptureName, AFolderThatCannotBeMadeGivesNoFile) {
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/screencapture"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(CaptureRules::NewCaptureFile(blocker.fileName(), {}, QDateTime::currentDateTime())
                    .isEmpty());
}

// ---- The decision ----

struct DecisionCase {
    bool shift, command, option;
    const char* mode;
    const char* shadow;
    const char* hideMe;
    Kind kind;
    bool minimise;
    bool noShadow;
};

TEST(CaptureDecision, KeysThenSettingsGiveTheModeAndTheHiding) {
    const DecisionCase cases[] = {
        // Neither Shift nor Command: the settings decide, Hide Me counts.
        {false, false, false, "Selection", "", "true", Kind::Selection, true, false},
        {false, false, false, "selection", "", "false", Kind::Selection, false, false},
        {false, false, false, "Object", "true", "true", Kind::Window, true, true},
        {false, false, false, "object", "", "TRUE", Kind::Window, true, false},
        {false, false, false, "fullscreen", "true", "true", Kind::FullScreen, true, false},
        {false, false, false, "anything", "", "false", Kind::FullScreen, false, false},
        {false, false, false, "", "", "", Kind::FullScreen, false, false},
        // Shift and Command: the whole screen, Hide Me not looked at.
        {true, true, false, "Selection", "true", "true", Kind::FullScreen, false, false},
        {true, true, true, "Selection", "", "true", Kind::FullScreen, true, false},
        // Shift alone: a selection. Command alone, which the command's own
        // shortcut (Ctrl+3) holds, leaves the settings to decide.
        {true, false, false, "fullscreen", "", "true", Kind::Selection, false, false},
        {false, true, false, "Selection", "", "true", Kind::Selection, true, false},
        {false, true, false, "Object", "true", "false", Kind::Window, false, true},
        {false, true, true, "Selection", "true", "false", Kind::Selection, true, false},
        // Option minimises whatever the rest.
        {false, false, true, "Selection", "", "false", Kind::Selection, true, false},
        {true, false, true, "Selection", "", "false", Kind::Selection, true, false},
    };
    for (const DecisionCase& c : cases) {
        CaptureRules::Settings s;
        s.Mode = QString::fromUtf8(c.mode);
        s.WithDontShadow = QString::fromUtf8(c.shadow);
        s.HideMe = QString::fromUtf8(c.hideMe);
        const auto d = CaptureRules::Decide({c.shift, c.command, c.option}, s);
        const std::string label = std::string(c.shift ? "Shift " : "") +
                                  (c.command ? "Command " : "") + (c.option ? "Option " : "") +
                                  c.mode + " shadow=" + c.shadow + " hide=" + c.hideMe;
        EXPECT_EQ(int(d.Mode), int(c.kind)) << label;
        EXPECT_EQ(d.Minimise, c.minimise) << label;
        EXPECT_EQ(d.NoShadow, c.noShadow) << label;
    }
    CaptureRules::Settings resize;
    resize.Resize = QStringLiteral("True");
    EXPECT_TRUE(CaptureRules::Decide({}, resize).Halve);
    EXPECT_FALSE(CaptureRules::Decide({}, {}).Halve);
}

TEST(CaptureDecision, CtrlIsCommandAndAltIsOption) {
    const auto keys = ScreenCapture::KeysOf(Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(keys.Command);
    EXPECT_TRUE(keys.Option);
    EXPECT_FALSE(keys.Shift);
    const auto others = ScreenCapture::KeysOf(Qt::ShiftModifier | Qt::MetaModifier);
    EXPECT_TRUE(others.Shift);
    EXPECT_FALSE(others.Command); // the Super key is not Command
    EXPECT_FALSE(others.Option);
}

TEST(CaptureDecision, ThePanelReadsItsControlsAlone) {
    CaptureRules::Settings controls;
    controls.Mode = QStringLiteral("object");
    controls.HideMe = QStringLiteral("false");
    controls.WithDontShadow = QStringLiteral("true");
    controls.Resize = QStringLiteral("true");
    const auto d = CaptureRules::DecidePanel(controls);
    EXPECT_EQ(d.Mode, Kind::Window);
    EXPECT_FALSE(d.Minimise);
    EXPECT_TRUE(d.NoShadow);
    EXPECT_TRUE(d.Halve);
}

TEST(CaptureDecision, TheBackendFollowsThePlatformAndTheSession) {
    using CaptureRules::Backend;
    EXPECT_EQ(CaptureRules::ChooseBackend("xcb", "x11"), Backend::Grab);
    EXPECT_EQ(CaptureRules::ChooseBackend("xcb", ""), Backend::Grab);
    // An X11 client in a Wayland session would grab only the X11 windows.
    EXPECT_EQ(CaptureRules::ChooseBackend("xcb", "wayland"), Backend::Portal);
    EXPECT_EQ(CaptureRules::ChooseBackend("wayland", "wayland"), Backend::Portal);
    EXPECT_EQ(CaptureRules::ChooseBackend("wayland-egl", ""), Backend::Portal);
    EXPECT_EQ(CaptureRules::ChooseBackend("offscreen", ""), Backend::Grab);
}

// ---- The overlay's logic ----

TEST(CaptureOverlayLogic, ADragSelectsBothCornersAndAClickSelectsNothing) {
    CaptureOverlay::SelectionTracker t;
    EXPECT_FALSE(t.Release({5, 5})); // no press
    t.Press({10, 20});
    t.Move({50, 60});
    EXPECT_EQ(t.Current(), QRect(QPoint(10, 20), QPoint(50, 60)));
    // Dragged up and left: the same rectangle.
    t.Move({4, 8});
    EXPECT_EQ(t.Current(), QRect(QPoint(4, 8), QPoint(10, 20)));
    EXPECT_EQ(t.Release({109, 69}), QRect(10, 20, 100, 50));
    EXPECT_FALSE(t.Dragging());
    EXPECT_TRUE(t.Current().isEmpty());
    // A click, or a drag that came back to its start, waits on.
    t.Press({30, 30});
    t.Move({80, 80});
    EXPECT_FALSE(t.Release({30, 30}));
    // One pixel wide is a selection.
    t.Press({30, 30});
    EXPECT_EQ(t.Release({30, 31}), QRect(30, 30, 1, 2));
    // A cancel forgets the drag.
    t.Press({1, 1});
    t.Reset();
    EXPECT_FALSE(t.Release({9, 9}));
}

TEST(CaptureOverlayLogic, InputAndPixels) {
    using CaptureOverlay::Input;
    EXPECT_EQ(CaptureOverlay::ForKey(Qt::Key_Escape), Input::Cancel);
    EXPECT_EQ(CaptureOverlay::ForKey(Qt::Key_Return), Input::None);
    EXPECT_EQ(CaptureOverlay::ForButton(Qt::RightButton), Input::Cancel);
    EXPECT_EQ(CaptureOverlay::ForButton(Qt::LeftButton), Input::Take);
    EXPECT_EQ(CaptureOverlay::ForButton(Qt::MiddleButton), Input::None);
    // Logical to device pixels, kept inside the grab.
    EXPECT_EQ(CaptureOverlay::ToGrabPixels({10, 20, 100, 50}, 1.0, {1920, 1080}),
              QRect(10, 20, 100, 50));
    EXPECT_EQ(CaptureOverlay::ToGrabPixels({10, 20, 100, 50}, 2.0, {3840, 2160}),
              QRect(20, 40, 200, 100));
    EXPECT_EQ(CaptureOverlay::ToGrabPixels({1900, 1000, 100, 100}, 1.0, {1920, 1080}),
              QRect(1900, 1000, 20, 80));
}

// ---- Window picking ----

// A property's values are read from the reply as it came: of its type and
// format only, and never more than the reply holds, whatever count it says.
TEST(CaptureWindows, PropertyValuesAreReadWithinTheirReply) {
    const auto reply = [](uint8_t format, uint32_t type, uint32_t claimed,
                          const QList<uint32_t>& values) {
        xcb_get_property_reply_t head{};
        head.format = format;
        head.type = type;
        head.length = uint32_t(values.size());
        head.value_len = claimed;
        QByteArray bytes(reinterpret_cast<const char*>(&head), sizeof head);
        for (const uint32_t value : values)
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return bytes;
    };
    const auto read = [](const QByteArray& bytes, uint32_t type) {
        return X11Windows::PropertyValues(bytes.constData(), size_t(bytes.size()), type);
    };
    const QList<uint32_t> three = {7, 8, 9};
    EXPECT_EQ(read(reply(32, XCB_ATOM_WINDOW, 3, three), XCB_ATOM_WINDOW), three);
    EXPECT_EQ(read(reply(32, XCB_ATOM_WINDOW, 1000, three), XCB_ATOM_WINDOW), three);
    EXPECT_EQ(read(reply(32, XCB_ATOM_WINDOW, 2, three), XCB_ATOM_WINDOW), QList<uint32_t>({7, 8}));
    EXPECT_TRUE(read(reply(8, XCB_ATOM_WINDOW, 3, three), XCB_ATOM_WINDOW).isEmpty());
    EXPECT_TRUE(read(reply(32, XCB_ATOM_CARDINAL, 3, three), XCB_ATOM_WINDOW).isEmpty());
    EXPECT_TRUE(read(reply(32, XCB_ATOM_WINDOW, 3, three).left(31), XCB_ATOM_WINDOW).isEmpty());
}

TEST(CaptureWindows, FramesStackingAndPicking) {
    // _NET_FRAME_EXTENTS is left, right, top, bottom.
    const auto extents = X11Windows::ExtentsFromProperty({2, 3, 24, 4});
    EXPECT_EQ(X11Windows::FrameRect({100, 200, 300, 150}, extents), QRect(98, 176, 305, 178));
    EXPECT_EQ(X11Windows::FrameRect({100, 200, 300, 150}, X11Windows::ExtentsFromProperty({})),
              QRect(100, 200, 300, 150));
    EXPECT_EQ(X11Windows::FrameRect({0, 0, 10, 10}, X11Windows::ExtentsFromProperty({1, 2, 3})),
              QRect(0, 0, 10, 10));
    EXPECT_EQ(X11Windows::FrameRect({0, 0, 10, 10},
                                    X11Windows::ExtentsFromProperty({1, 2, 3, 0xFFFFFFFFu})),
              QRect(0, 0, 10, 10));

    // Bottom first in, top first out; a window not shown is left out.
    const QList<X11Windows::ShownWindow> bottomFirst = {
        {1, {0, 0, 800, 600}}, {2, {100, 100, 200, 200}}, {3, {150, 150, 50, 50}}, {4, {}}};
    const auto topFirst = X11Windows::TopFirst(bottomFirst, {true, true, false, true});
    ASSERT_EQ(topFirst.size(), 2);
    EXPECT_EQ(topFirst.at(0).Id, 2u);
    EXPECT_EQ(topFirst.at(1).Id, 1u);

    const QList<QRect> frames = {{150, 150, 50, 50}, {100, 100, 200, 200}, {0, 0, 800, 600}};
    EXPECT_EQ(CaptureOverlay::WindowAt(frames, {160, 160}), 0); // the topmost holding it
    EXPECT_EQ(CaptureOverlay::WindowAt(frames, {120, 120}), 1);
    EXPECT_EQ(CaptureOverlay::WindowAt(frames, {700, 500}), 2);
    EXPECT_EQ(CaptureOverlay::WindowAt(frames, {900, 500}), -1);
    EXPECT_EQ(CaptureOverlay::WindowAt(frames, {299, 299}), 1); // edges belong to the frame
    EXPECT_EQ(CaptureOverlay::WindowAt(frames, {300, 300}), 2);
}
