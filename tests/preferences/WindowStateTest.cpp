/*
 * Tests how the window's place, panel and toolbar state are turned into JSON text and back. Encode
 * adds 56 to the top while the toolbar is hidden, and Decode takes it off again, so both must
 * agree for the window to stay put. Decode also has to cope with texts edited by hand or cut
 * short: it reports damage but flags separately which parts can still be used. The last test takes
 * the same text through a real file with Load and Discard.
 */
#include "preferences/WindowState.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Uses Qt's own parser, so Encode is checked without relying on Decode. Text that does not parse
// gives an empty object, which the size check catches.
QJsonObject Parsed(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

TEST(WindowStateFile, EncodesEveryMemberAsText) {
    WindowState::State state;
    state.Left = 120;
    state.Top = 90;
    state.CurrentPanel = QStringLiteral("ImagesToolButton");
    const QString shown = WindowState::Encode(state);
    EXPECT_FALSE(shown.endsWith(u'\n'));
    const QJsonObject object = Parsed(shown);
    EXPECT_EQ(object.size(), 4);
    // toString gives an empty string for a JSON boolean or number, so these checks also prove that
    // the values are stored as text.
    EXPECT_EQ(object.value("toolbar").toString(), "true");
    EXPECT_EQ(object.value("left").toString(), "120");
    EXPECT_EQ(object.value("top").toString(), "90");
    EXPECT_EQ(object.value("currentpanel").toString(), "ImagesToolButton");

    state.ToolBarVisible = false;
    const QJsonObject hidden = Parsed(WindowState::Encode(state));
    EXPECT_EQ(hidden.value("toolbar").toString(), "false");
    // 90 plus the 56 for the hidden toolbar.
    EXPECT_EQ(hidden.value("top").toString(), "146");

    // The same state always gives the same text: it decides whether the file is written.
    EXPECT_EQ(WindowState::Encode(state), WindowState::Encode(state));
}

TEST(WindowStateFile, RoundTripKeepsThePlaceWhateverTheToolbar) {
    for (bool toolbar : {true, false}) {
        WindowState::State state;
        state.ToolBarVisible = toolbar;
        state.Left = -40;
        state.Top = 300;
        state.CurrentPanel = QStringLiteral("PathsToolButton");
        // Written and read back twice: a hidden toolbar must not move the window
        // down by its height at every round.
        WindowState::State again = state;
        // With the toolbar hidden, 300 is written as 356 and read back as 300. If Decode left the
        // 56 in, two rounds would end at 412.
        for (int round = 0; round < 2; ++round) {
            const WindowState::Reading read = WindowState::Decode(WindowState::Encode(again));
            ASSERT_FALSE(read.Damaged);
            again.Left = read.Left;
            again.Top = read.Top;
            again.CurrentPanel = read.CurrentPanel;
            again.ToolBarVisible = read.ToolBarVisible;
        }
        EXPECT_EQ(again.Left, -40);
        EXPECT_EQ(again.Top, 300) << "toolbar shown: " << toolbar;
        EXPECT_EQ(again.ToolBarVisible, toolbar);
        EXPECT_EQ(again.CurrentPanel, "PathsToolButton");
    }
}

TEST(WindowStateFile, ExtremePositionsSurviveTheToolbarOffset) {
    WindowState::State state;
    state.ToolBarVisible = false;
    // Adding 56 would overflow an int, so the value is held at the maximum before Decode
    // subtracts. The place comes back as 2147483591, 56 less than it was, instead of wrapping to a
    // negative number.
    state.Top = 2147483647;
    EXPECT_EQ(WindowState::Decode(WindowState::Encode(state)).Top, 2147483647 - 56);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    // Here the added 56 stays in range, so the value returns exactly.
    state.Top = -2147483647 - 1;
    EXPECT_EQ(WindowState::Decode(WindowState::Encode(state)).Top, -2147483647 - 1);
}

TEST(WindowStateFile, ReadsHandEditedAndOddMembers) {
    struct Case {
        const char* text;
        int left;
        int top;
        const char* panel;
        bool toolbar;
    };
    // Only "false", in any letter case, hides the toolbar; "yes" and an empty text both show it.
    // In the first row 156 minus 56 gives 100. Numbers are read from the start of the text and cut
    // toward zero: "12.9px" gives 12, "-7.5" gives -7 and "abc" gives 0. Unknown members are
    // ignored, and the panel name is returned as written, known or not.
    const Case cases[] = {
        {R"({"toolbar":"FALSE","left":"10","top":"156","currentpanel":"x"})", 10, 100, "x", false},
        {R"({"toolbar":"","left":"10","top":"20","currentpanel":"pathstoolbutton"})", 10, 20,
         "pathstoolbutton", true},
        {R"({"toolbar":"yes","left":"abc","top":"12.9px","currentpanel":""})", 0, 12, "", true},
        {R"({"toolbar":"true","left":"-5000","top":"-7.5","currentpanel":"EntryToolButton",)"
         R"("other":1})",
         -5000, -7, "EntryToolButton", true},
        // Numbers beyond an int stay at its ends, the hidden toolbar's offset too.
        {R"({"toolbar":"false","left":"99999999999","top":"-99999999999","currentpanel":"x"})",
         2147483647, -2147483647 - 1, "x", false},
    };
    for (const Case& c : cases) {
        const WindowState::Reading read = WindowState::Decode(QString::fromUtf8(c.text));
        EXPECT_FALSE(read.Damaged) << c.text;
        EXPECT_EQ(read.Left, c.left) << c.text;
        EXPECT_EQ(read.Top, c.top) << c.text;
        EXPECT_EQ(read.CurrentPanel, c.panel) << c.text;
        EXPECT_EQ(read.ToolBarVisible, c.toolbar) << c.text;
    }
}

TEST(WindowStateFile, DamagedTextKeepsWhatWasReadBeforeTheFault) {
    // Nothing usable.
    for (const char* text : {"", "   \n", "not json", "[1,2]", R"({"left":"1"})"}) {
        const WindowState::Reading read = WindowState::Decode(QString::fromUtf8(text));
        EXPECT_TRUE(read.Damaged) << text;
        // In the last text a left without a top is not a position, so neither half is offered.
        EXPECT_FALSE(read.HasPosition) << text;
        EXPECT_FALSE(read.HasPanel) << text;
    }
    // No panel: the position still applies.
    WindowState::Reading read =
        WindowState::Decode(QStringLiteral(R"({"toolbar":"true","left":"7","top":"8"})"));
    // Damaged does not mean useless: the Has flags tell which values may be applied.
    EXPECT_TRUE(read.Damaged);
    EXPECT_TRUE(read.HasPosition);
    EXPECT_EQ(read.Left, 7);
    EXPECT_FALSE(read.HasPanel);
    // No toolbar: position and panel apply, the toolbar is left as it is.
    read = WindowState::Decode(
        QStringLiteral(R"({"left":"7","top":"8","currentpanel":"BlogsToolButton"})"));
    EXPECT_TRUE(read.Damaged);
    EXPECT_TRUE(read.HasPanel);
    EXPECT_EQ(read.CurrentPanel, "BlogsToolButton");
    // The toolbar comes after the position and the panel, so its absence costs neither of them.
    EXPECT_FALSE(read.HasToolbar);
}

TEST(WindowStateFile, PanelNamesIgnoreCase) {
    EXPECT_EQ(WindowState::PanelForName("APIToolButton"), 0);
    EXPECT_EQ(WindowState::PanelForName("pdftoolbutton"), 6);
    EXPECT_EQ(WindowState::PanelForName("UPLOADTOOLBUTTON"), 4);
    // A name that matches no panel gives -1, which lies outside the valid range of 0 to 7.
    EXPECT_EQ(WindowState::PanelForName(""), -1);
    EXPECT_EQ(WindowState::PanelForName("Nothing"), -1);
    // PanelName and PanelForName must stay inverses, or a saved panel would reopen as another one.
    for (int panel = 0; panel < 8; ++panel)
        EXPECT_EQ(WindowState::PanelForName(WindowState::PanelName(panel)), panel);
}

TEST(WindowStateFile, ReadsTheFileAndFindsADamagedOne) {
    QTemporaryDir folder;
    const QString path = folder.filePath(WindowState::kFileName);
    // A file that is not there is reported through Exists, apart from the damage flag.
    EXPECT_FALSE(WindowState::Load(path).Exists);

    WindowState::State state;
    state.Left = 3;
    state.Top = 4;
    state.ToolBarVisible = false;
    state.CurrentPanel = "CaptureToolButton";
    {
        // The block closes the file at its end, so the text is on disk before Load reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WindowState::Encode(state).toUtf8());
    }
    WindowState::Loaded loaded = WindowState::Load(path);
    ASSERT_TRUE(loaded.Exists);
    EXPECT_FALSE(loaded.Read.Damaged);
    // The file holds 60 for this top, as the toolbar is hidden, and Load gives back 4.
    EXPECT_EQ(loaded.Read.Top, 4);
    EXPECT_FALSE(loaded.Read.ToolBarVisible);
    EXPECT_EQ(loaded.Read.CurrentPanel, "CaptureToolButton");

    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Stops after the colon, like a write that was cut short, so the text is not valid JSON.
        file.write("{\"left\":");
    }
    loaded = WindowState::Load(path);
    EXPECT_TRUE(loaded.Exists);
    EXPECT_TRUE(loaded.Read.Damaged);
    WindowState::Discard(path);
    EXPECT_FALSE(QFile::exists(path));
}
