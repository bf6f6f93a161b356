#include "tests/editor/EditorFixture.h"

#include "platform/OutsideNumbers.h"
#include "settings/SettingsStore.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QScreen>

// "vorn.editor.preferences": written by Set Editor Setting, removed by its
// Shift form, read with the settings.
class EditorFileTest : public EditorTest {
protected:
    QString file = Prefs(QStringLiteral("vorn.editor.preferences"));

    void SetUp() override {
        EditorTest::SetUp();
        app->EditorFileDamageTold = false;
        EditorSettingsDefaults();
        WriteMainSettings(QStringLiteral("false"));
    }

    void EditorSettingsDefaults() {
        const AppSettings defaults;
        app->EditorWidth = 1000;
        app->EditorHeight = 700;
        app->EditorLeftCol = defaults.EditorLeftCol;
        app->EditorRightCol = defaults.EditorRightCol;
        app->EditorUpperCol = defaults.EditorUpperCol;
        app->EditorViewMode = defaults.EditorViewMode;
        app->EditorToolBarVisible = defaults.EditorToolBarVisible;
    }

    void Choose(const QString& title) {
        FileSaveEditorSetting()->SetText(title);
        // Its own handler, as the menu dispatch reaches it.
        editor->_FileSaveEditorSetting_Action();
    }

    QJsonObject Stored() const { return QJsonDocument::fromJson(ReadBytes(file)).object(); }

    EditEntry* editor = nullptr;
};

// An 800 x 600 editor with the class defaults: seven members, all strings,
// compact with no line end; the application takes them at once.
TEST_F(EditorFileTest, SetEditorSettingWritesTheLayoutAndRereads) {
    editor = MakeEditor();
    Choose(QStringLiteral("Set Editor Setting"));
    const QByteArray bytes = ReadBytes(file);
    EXPECT_FALSE(bytes.contains(' '));
    EXPECT_FALSE(bytes.endsWith('\n'));
    const QJsonObject o = Stored();
    EXPECT_EQ(o.size(), 7);
    for (auto it = o.begin(); it != o.end(); ++it)
        EXPECT_TRUE(it.value().isString()) << it.key().toStdString();
    EXPECT_EQ(o.value("EditorRightCol"), "0.5");
    EXPECT_EQ(o.value("EditorLeftCol"), "0.5");
    EXPECT_EQ(o.value("EditorToolBarVisible"), "true");
    EXPECT_EQ(o.value("EditorWIdth"), "800");
    EXPECT_EQ(o.value("EditorHeight"), "600");
    EXPECT_EQ(o.value("EditorUpperCol"), "0.8");
    EXPECT_EQ(o.value("EditorViewMode"), "WebKit");
    EXPECT_EQ(app->EditorWidth, 800);
    EXPECT_EQ(app->EditorHeight, 600);
    EXPECT_EQ(app->EditorUpperCol, 0.8);

    // Another layout: the row hidden, the HTML source showing, a dragged column.
    editor->TogglePanels(false);
    editor->HTMLArea()->show();
    editor->LeftCol = 0.3125;
    editor->RightCol = 0.6875;
    editor->SetContentSize(1000, 640);
    Choose(QStringLiteral("Set Editor Setting"));
    EXPECT_EQ(Stored().value("EditorToolBarVisible"), "false");
    EXPECT_EQ(Stored().value("EditorViewMode"), "HTML");
    EXPECT_FALSE(app->EditorToolBarVisible);
    EXPECT_EQ(app->EditorViewMode, "HTML");
    EXPECT_EQ(app->EditorLeftCol, 0.3125);
    EXPECT_EQ(app->EditorWidth, 1000);
    EXPECT_EQ(app->EditorHeight, 640);
}

// The reset removes the file and puts the application's own defaults back at
// once, so editors opened later in this run get them; without a file it
// changes nothing.
TEST_F(EditorFileTest, ResetEditorSettingRestoresTheDefaultsAtOnce) {
    editor = MakeEditor();
    editor->LeftCol = 0.25;
    editor->RightCol = 0.75;
    editor->TogglePanels(false);
    Choose(QStringLiteral("Set Editor Setting"));
    ASSERT_EQ(app->EditorLeftCol, 0.25);

    Choose(QStringLiteral("Reset Editor Setting"));
    EXPECT_FALSE(QFileInfo::exists(file));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(app->EditorWidth, static_cast<int>(screen.width() * 0.7));
    EXPECT_EQ(app->EditorHeight, static_cast<int>(screen.height() * 0.8));
    EXPECT_EQ(app->EditorLeftCol, 0.5);
    EXPECT_EQ(app->EditorRightCol, 0.5);
    EXPECT_EQ(app->EditorUpperCol, 1);
    EXPECT_TRUE(app->EditorToolBarVisible);
    EXPECT_EQ(app->EditorViewMode, "WebKit");

    app->EditorLeftCol = 0.4; // nothing to remove: nothing changes
    Choose(QStringLiteral("reset editor setting"));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(app->EditorLeftCol, 0.4);
}

// What the settings read makes of the file.
TEST_F(EditorFileTest, ReadingTheFile) {
    const QByteArray complete = R"({"EditorRightCol":"0.6","EditorLeftCol":"0.4",)"
                                R"("EditorToolBarVisible":"FALSE","EditorWIdth":"900.7",)"
                                R"("EditorHeight":"650","EditorViewMode":"HTML"})";
    // Without "EditorUpperCol": read, the body share keeps its value.
    app->EditorUpperCol = 0.7;
    WriteBytes(file, complete);
    app->ReadPreferences();
    EXPECT_EQ(app->EditorUpperCol, 0.7);
    EXPECT_EQ(app->EditorLeftCol, 0.4);
    EXPECT_FALSE(app->EditorToolBarVisible);
    EXPECT_EQ(app->EditorWidth, 900);
    EXPECT_EQ(app->EditorViewMode, "HTML");
    EXPECT_TRUE(prompts.isEmpty());

    // Shares outside 0..1 are limited.
    QJsonObject o = QJsonDocument::fromJson(complete).object();
    o.insert("EditorLeftCol", "1.7");
    o.insert("EditorRightCol", "-0.7");
    o.insert("EditorUpperCol", 3);
    WriteBytes(file, QJsonDocument(o).toJson(QJsonDocument::Compact));
    app->ReadPreferences();
    EXPECT_EQ(app->EditorLeftCol, 1);
    EXPECT_EQ(app->EditorRightCol, 0);
    EXPECT_EQ(app->EditorUpperCol, 1);

    // Sizes past any screen are held to window lengths: a new editor adds
    // its menu bar to the height.
    o.insert("EditorWIdth", 1e300);
    o.insert("EditorHeight", "2147483647");
    WriteBytes(file, QJsonDocument(o).toJson(QJsonDocument::Compact));
    app->ReadPreferences();
    EXPECT_EQ(app->EditorWidth, OutsideNumbers::kMaxLength);
    EXPECT_EQ(app->EditorHeight, OutsideNumbers::kMaxLength);
}

// A damaged or incomplete file costs only the editor layout: the main
// settings are read, the defaults stay, and the user is told once.
TEST_F(EditorFileTest, ADamagedFileLeavesTheSettingsRead) {
    app->Endpoint.clear();
    for (const QByteArray& damaged :
         {QByteArray("{\"EditorRightCol\":"), QByteArray("[1,2]"),
          QByteArray(R"({"EditorRightCol":"0.6","EditorLeftCol":"0.4",)"
                     R"("EditorToolBarVisible":"true","EditorHeight":"650",)"
                     R"("EditorViewMode":"HTML"})")}) { // no "EditorWIdth"
        WriteBytes(file, damaged);
        app->ReadPreferences();
        SCOPED_TRACE(damaged.toStdString());
        EXPECT_EQ(app->Endpoint, "http://127.0.0.1/mt/mt-data-api.cgi");
        EXPECT_EQ(app->EditorWidth, 1000);
        EXPECT_EQ(app->EditorLeftCol, 0.5);
        EXPECT_TRUE(QFileInfo::exists(Prefs(QStringLiteral("vorn.preferences"))));
    }
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().Message, AppTexts::kErrorEditorSetting());
}
