/*
 * Checks how settings are read, shown and saved, using real files in the test environment's config
 * folder and a fake host and window for the user interface. Data goes from the JSON files through
 * ReadPreferences into AppSettings, on through ReadPreferencesIntoWindow into the controls, and
 * back to the files through SavePreferences, which reads them again when its last argument is
 * true. The host takes scripted answers and records questions, beeps, quits and reloads. The
 * fixture empties the config folder before a test, and some loops over cases call SetUp again for
 * the same clean start.
 */
#include "settings/SettingsStore.h"
#include "FakeSettingsWindow.h"
#include "settings/Cipher.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace SettingsStore;

namespace {

QString Prefs(const char* name) {
    return GetPreferencesFile(QString::fromLatin1(name));
}

// Writes indented JSON, while SavePreferences writes it compact. A test that compares the text
// before and after therefore notices a rewrite even when the values are the same.
void PutJson(const char* name, const QJsonObject& object) {
    WriteToFile(Prefs(name), QString::fromUtf8(QJsonDocument(object).toJson()));
}

// Text that does not parse gives an empty object, not an error, so a damaged file shows up in a
// test as missing values.
QJsonObject ReadJson(const char* name) {
    return QJsonDocument::fromJson(ReadFromFile(Prefs(name)).toUtf8()).object();
}

QString ConfigHome() {
    return TestEnvironment::Root() + QStringLiteral("/config");
}

const QString kEndpoint = QStringLiteral("https://example.test/mt/mt-data-api.cgi");

// The ids are JSON numbers, while the settings keep BlogID as text. Finding the blog for "12" thus
// has to work across the two types.
QJsonArray TwoBlogs() {
    return QJsonArray{QJsonObject{{"id", 1},
                                  {"name", "First"},
                                  {"class", "blog"},
                                  {"url", "https://example.test/first/"}},
                      QJsonObject{{"id", 12},
                                  {"name", "Twelfth"},
                                  {"class", "website"},
                                  {"url", "https://example.test/twelve/"}}};
}

// A complete main settings file as the writer makes it.
QJsonObject FullMainFile(const QString& password) {
    // Encrypts with an AppSettings of its own. ReadPreferences later decrypts the text with a
    // different object, so the result must not depend on which object was used.
    AppSettings cipher;
    // Numbers and flags are mostly stored as text, and the flags mix "true", "TRUE" and "False".
    // Reading keeps the spelling as it is; the letter case is ignored later, when the check boxes
    // are filled.
    return QJsonObject{
        {"ConfigVersion", 1},
        {"Endpoint", kEndpoint},
        {"Username", "melody"},
        {"Password", EncryptPassword(cipher, password)},
        {"PassEncrypt", 1},
        {"APIVersion", "v3"},
        {"BlogID", "12"},
        {"Extensions", "jpg,png"},
        {"ConvertFrom", "bmp"},
        {"ConvertTo", "jpeg"},
        {"Reduction", "true"},
        {"ReductionSize", "1200"},
        {"ReductionDim", "height"},
        {"Thumbnail", "TRUE"},
        {"ThumbnailSize", "300"},
        {"ThumbnailDim", "auto"},
        {"CaptureFormat", "pdf"},
        {"CaptureMode", "object"},
        {"CaptureBasename", "shot"},
        {"CaptureAddTS", "false"},
        {"AdminCGI", "https://example.test/mt/mt.cgi"},
        {"CaptureWithDontShadow", "true"},
        {"CaptureHideMe", "false"},
        {"ThumbnailSquare", "true"},
        {"PDFThumbnail", "true"},
        {"PDFThumbnailSize", "400"},
        {"PDFThumbnailDim", "height"},
        {"PDFConvertTo", "jpeg"},
        {"PDFThumbnailSquare", "true"},
        {"ShowNotification", "true"},
        {"EntryTemplate", "<p>\\n{{EditorArea}}{{/EditorArea}}"},
        {"UploadWithEntry", "true"},
        {"TextFormat", "Markdown"},
        {"SaveFileExtension", ".json"},
        {"DeployTextFormat", "HTML"},
        {"DefaultStatus", "Publish"},
        {"FontName", "Noto Serif"},
        {"FontSize", "13"},
        {"CreateNewEntry", "true"},
        {"ShowMetadata", "false"},
        {"MetaDataTabIndex", "2"},
        {"HTMLToMarkdown", "true"},
        {"CaptureResize", "False"},
        {"Blogs", TwoBlogs()},
        {"EmptyElementSuffix", "HTML"},
        {"autoRenameIfExists", "true"},
        {"normalizeOrientation", "false"},
    };
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Removes all folders under the config folder, not just the one with the settings. A
        // "VORN.reset-" folder left by an earlier case would otherwise be counted as the result of
        // the next one.
        QDir config(ConfigHome());
        for (const QString& name : config.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(config.filePath(name)).removeRecursively();
        // The host fills the window it shows from this pointer. Tests that make a host of their
        // own must set it too if they look at, or save from, that window.
        host.Settings = &settings;
    }

    AppSettings settings;
    FakeSettingsHost host;
};

} // namespace

TEST_F(SettingsStoreTest, FirstStartShowsTheWindowAndReadsNothing) {
    // The editor file exists and asks for a width of 1. That EditorWidth is still 800 afterwards
    // shows that the missing main file ends the read before the other files count.
    PutJson("vorn.editor.preferences", QJsonObject{{"EditorWIdth", "1"}});
    EXPECT_EQ(ReadPreferences(settings, host), ReadResult::NoSettingsFile);
    EXPECT_EQ(host.WindowShown, 1);
    EXPECT_TRUE(host.Asked.empty());
    EXPECT_TRUE(settings.ItemsJSON.isNull());
    EXPECT_TRUE(settings.CurrentSetting.isNull());
    EXPECT_EQ(settings.EditorWidth, 800);
    // The window made for the first start shows its created values, writes nothing.
    EXPECT_TRUE(host.Window->Changes.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Prefs("vorn.preferences")));
}

TEST_F(SettingsStoreTest, ReadsACompleteSetOfFiles) {
    PutJson("vorn.preferences", FullMainFile(QStringLiteral("s3cret")));
    // Path rules are keyed by their row number as text, starting at "0".
    PutJson("vorn.paths.preferences",
            QJsonObject{{"0", QJsonObject{{"label", "All"}, {"extensions", "*"}, {"path", "f/"}}}});
    // The blogs file is keyed by endpoint first, and "ogimage" below it by blog id. With BlogID
    // "12" in the main file this leads to "og_field".
    PutJson("vorn.blogs.preferences",
            QJsonObject{{kEndpoint, QJsonObject{{"ogimage", QJsonObject{{"12", "og_field"}}}}}});
    PutJson("vorn.preferences.general",
            QJsonObject{{"LinkInsertAsHTML", "TRUE"}, {"ImageInsertAsHTML", "no"}});
    // The odd capital in "EditorWIdth" belongs to the stored key: the width of 1024 below is read
    // from it. Changing the spelling in one place would lose the width saved in existing files.
    PutJson("vorn.editor.preferences", QJsonObject{{"EditorWIdth", "1024.7"},
                                                   {"EditorHeight", "700"},
                                                   {"EditorToolBarVisible", "false"},
                                                   {"EditorRightCol", "0.25"},
                                                   {"EditorLeftCol", "0.75"},
                                                   {"EditorViewMode", "HTML"}});

    ASSERT_EQ(ReadPreferences(settings, host), ReadResult::Read);
    EXPECT_TRUE(host.Asked.empty());
    EXPECT_EQ(host.WindowShown, 0);
    EXPECT_EQ(settings.Password, QStringLiteral("s3cret"));
    EXPECT_EQ(settings.PassEncrypt, 1);
    EXPECT_EQ(settings.ConfigVersion, 1);
    EXPECT_EQ(settings.CGIPath, QStringLiteral("https://example.test/mt/"));
    EXPECT_EQ(settings.DataAPIScript, QStringLiteral("mt-data-api.cgi"));
    EXPECT_EQ(settings.APIVersion, QStringLiteral("v3"));
    // The stored spelling survives the read, so "TRUE" is not turned into "true".
    EXPECT_EQ(settings.Thumbnail, QStringLiteral("TRUE"));
    EXPECT_EQ(settings.CaptureResize, QStringLiteral("False"));
    EXPECT_EQ(settings.MetaDataTabIndex, 2);
    // The name and the address are not keys of the main file. They come from the record in "Blogs"
    // whose id matches BlogID.
    EXPECT_EQ(settings.BlogName, QStringLiteral("Twelfth"));
    EXPECT_EQ(settings.BlogURL, QStringLiteral("https://example.test/twelve/"));
    EXPECT_EQ(settings.OgImageCF, QStringLiteral("og_field"));
    // A stored template is taken as stored.
    EXPECT_EQ(settings.EntryTemplate, QStringLiteral("<p>\\n{{EditorArea}}{{/EditorArea}}"));
    EXPECT_EQ(settings.ItemsJSON.toObject().value("0").toObject().value("label").toString(),
              QStringLiteral("All"));
    EXPECT_TRUE(settings.LinkInsertAsHTML);
    EXPECT_FALSE(settings.ImageInsertAsHTML);
    // The fraction is cut off, not rounded: "1024.7" gives 1024.
    EXPECT_EQ(settings.EditorWidth, 1024);
    EXPECT_EQ(settings.EditorHeight, 700);
    EXPECT_FALSE(settings.EditorToolBarVisible);
    EXPECT_DOUBLE_EQ(settings.EditorRightCol, 0.25);
    // EditorUpperCol is not in the file above, so this is the value that holds without a stored
    // one.
    EXPECT_DOUBLE_EQ(settings.EditorUpperCol, 1.0);
    EXPECT_EQ(settings.EditorViewMode, QStringLiteral("HTML"));

    // CurrentSetting is more than a copy of the file: it holds the decrypted password, and the two
    // parts of the endpoint, which FullMainFile does not contain.
    const QJsonObject current = settings.CurrentSetting.toObject();
    EXPECT_EQ(current.value("Password").toString(), QStringLiteral("s3cret"));
    EXPECT_EQ(current.value("CGIPath").toString(), QStringLiteral("https://example.test/mt/"));
    EXPECT_EQ(current.value("DataAPIScript").toString(), QStringLiteral("mt-data-api.cgi"));
}

TEST_F(SettingsStoreTest, OptionalKeysMayBeMissing) {
    QJsonObject main = FullMainFile(QStringLiteral("pw"));
    // These keys have a fallback when they are absent. Others do not: a main file without
    // "EmptyElementSuffix" is reset, as the next test shows.
    for (const char* key : {"EntryTemplate", "HTMLToMarkdown", "CaptureResize", "ConfigVersion",
                            "Blogs", "ShowNotification"})
        main.remove(QString::fromLatin1(key));
    PutJson("vorn.preferences", main);

    ASSERT_EQ(ReadPreferences(settings, host), ReadResult::Read);
    EXPECT_EQ(settings.ConfigVersion, 0);
    EXPECT_EQ(settings.HTMLToMarkdown, QStringLiteral("false"));
    EXPECT_TRUE(settings.BlogName.isEmpty()); // no blog list: not looked up
    EXPECT_EQ(settings.EntryTemplate.count(u'\n'), 15);
    // The built-in template has real line ends, 15 of them, and no pair of backslash and n. A
    // stored template may hold that pair and keeps it, as ReadsACompleteSetOfFiles checks.
    EXPECT_FALSE(settings.EntryTemplate.contains(QStringLiteral("\\n")));
    EXPECT_EQ(settings.CurrentSetting.toObject().value("EntryTemplate").toString(),
              settings.EntryTemplate);
    // No paths file: the two built-in rules, nothing written.
    const QJsonObject rules = settings.ItemsJSON.toObject();
    EXPECT_EQ(rules.value("1").toObject().value("path").toString(), QStringLiteral("images/"));
    EXPECT_EQ(rules.value("0").toObject().value("extensions").toString(), QStringLiteral("*"));
    EXPECT_FALSE(QFileInfo::exists(Prefs("vorn.paths.preferences")));
}

TEST_F(SettingsStoreTest, UnreadableFilesResetWithTheFolderKeptAside) {
    // Prepare puts one broken set of files in place. It has to run after SetUp, which would delete
    // the files again.
    struct Case {
        const char* Name;
        std::function<void()> Prepare;
    };
    const std::vector<Case> cases = {
        {"required key missing",
         [] {
             QJsonObject main = FullMainFile(QStringLiteral("pw"));
             main.remove(QStringLiteral("EmptyElementSuffix"));
             PutJson("vorn.preferences", main);
         }},
        {"main file not JSON",
         [] { WriteToFile(Prefs("vorn.preferences"), QStringLiteral("{\"Endpoint\":")); }},
        {"general flags not JSON",
         [] {
             // The main file is complete here, so the case shows that a bad secondary file is
             // enough for a reset. A bare "true" has no object from which flags could be read.
             PutJson("vorn.preferences", FullMainFile(QStringLiteral("pw")));
             WriteToFile(Prefs("vorn.preferences.general"), QStringLiteral("true"));
         }},
        {"blog record without url",
         [] {
             QJsonObject main = FullMainFile(QStringLiteral("pw"));
             // BlogID is "12" in FullMainFile, so this is the chosen blog and its address is
             // needed. A record without "url" does no harm while another blog is chosen.
             main.insert("Blogs", QJsonArray{QJsonObject{{"id", "12"}, {"name", "x"}}});
             PutJson("vorn.preferences", main);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The framework calls SetUp once for the whole test, so the loop calls it for each case.
        // It clears folders but no counters, hence the new host and settings below.
        SetUp();
        FakeSettingsHost resetHost;
        AppSettings fresh;
        c.Prepare();
        // Taken before the read, because the reset moves the file away. The text is compared as it
        // stands, so it may be broken JSON.
        const QByteArray before = ReadFromFile(Prefs("vorn.preferences")).toUtf8();

        EXPECT_EQ(ReadPreferences(fresh, resetHost), ReadResult::Reset);
        EXPECT_EQ(resetHost.Beeps, 1);
        EXPECT_EQ(resetHost.PlainMessages,
                  QStringList{QStringLiteral("Because the version of the configuration file has "
                                             "changed, the configuration has been reset. "
                                             "Please restart VORN.")});
        EXPECT_EQ(resetHost.Quits, 1);
        // The folder is moved, not copied. With nothing left at the old place, the next start
        // finds no settings file and begins as a first start.
        EXPECT_FALSE(QFileInfo::exists(ConfigHome() + QStringLiteral("/VORN")));
        // The part of the name after the dash varies, so the folder is found by a pattern. Exactly
        // one is expected for a single reset.
        const QStringList aside =
            QDir(ConfigHome()).entryList({QStringLiteral("VORN.reset-*")}, QDir::Dirs);
        ASSERT_EQ(aside.size(), 1);
        // The message says where the old settings went.
        EXPECT_EQ(resetHost.PlainDetails,
                  QStringList{QStringLiteral("The previous settings are kept in ") +
                              QDir::toNativeSeparators(ConfigHome() + u'/' + aside.first())});
        QFile kept(ConfigHome() + u'/' + aside.first() + QStringLiteral("/vorn.preferences"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The broken file must arrive byte for byte, so that the user can still recover settings
        // from it.
        EXPECT_EQ(kept.readAll(), before);
    }
}

TEST_F(SettingsStoreTest, OlderFormatAsksToSaveAgain) {
    QJsonObject main = FullMainFile(QString());
    // A main file without "PassEncrypt" counts as the older format, and its password is taken as
    // plain text.
    main.remove(QStringLiteral("PassEncrypt"));
    main.insert(QStringLiteral("Password"), QStringLiteral("plain-pw"));
    PutJson("vorn.preferences", main);
    const QString original = ReadFromFile(Prefs("vorn.preferences"));

    // Cancel: the window is shown, nothing is written.
    host.Answers = {MsgAnswer::Cancel};
    // Cancel does not make the read fail. The plain password is in use for this session, and the
    // file keeps its old format, so the next read asks again.
    ASSERT_EQ(ReadPreferences(settings, host), ReadResult::Read);
    EXPECT_EQ(settings.Password, QStringLiteral("plain-pw"));
    EXPECT_EQ(settings.PassEncrypt, 0);
    ASSERT_EQ(host.Asked.size(), 1u);
    EXPECT_EQ(host.Asked[0].Parent, MsgParent::SettingsWindow);
    EXPECT_EQ(host.Asked[0].Message, QStringLiteral("The format of the configuration file has "
                                                    "changed. Please save the settings again."));
    EXPECT_TRUE(host.Asked[0].Caution);
    EXPECT_TRUE(host.Asked[0].ShowCancel);
    EXPECT_EQ(host.WindowShown, 1);
    EXPECT_EQ(host.Window->ControlText("PasswordField"), QStringLiteral("plain-pw"));
    EXPECT_EQ(ReadFromFile(Prefs("vorn.preferences")), original);

    // OK: saved encrypted and read again.
    FakeSettingsHost okHost;
    AppSettings again;
    // No answer is scripted for this host, and the question then counts as answered with OK. The
    // pointer matters here, since the window that gets saved is filled from these settings.
    okHost.Settings = &again;
    // One call does the whole round: it finds the old format, asks, shows the window, saves from
    // it and reads again. The inner read meets PassEncrypt 1, so it does not ask a second time.
    ASSERT_EQ(ReadPreferences(again, okHost), ReadResult::Read);
    const QJsonObject saved = ReadJson("vorn.preferences");
    EXPECT_EQ(saved.value("PassEncrypt").toInt(), 1);
    EXPECT_NE(saved.value("Password").toString(), QStringLiteral("plain-pw"));
    EXPECT_EQ(again.Password, QStringLiteral("plain-pw"));
    EXPECT_EQ(again.PassEncrypt, 1);
    EXPECT_EQ(okHost.Asked.size(), 1u); // the reread finds the new format
}

// A misspelt control name is a programming error: the stand-in window refuses
// it as the real one does, and the start-up read lets it through instead of
// moving the user's settings aside.
TEST_F(SettingsStoreTest, AProgrammingErrorNeverResetsTheSettings) {
    FakeSettingsWindow window;
    EXPECT_THROW(window.ControlText(QStringLiteral("EndpointFeild")), ControlNames::UnknownControl);
    // The name is right but the control is a text field, so setting a check mark is refused as
    // well. Names are checked together with the kind of control.
    EXPECT_THROW(window.SetChecked(QStringLiteral("EndpointField"), true),
                 ControlNames::UnknownControl);
    EXPECT_THROW(window.RowCount(QStringLiteral("ReductionRB")), ControlNames::UnknownControl);
    // The same name that RowCount refused is accepted here, because ReductionRB is a group of
    // radio buttons and not a list.
    EXPECT_NO_THROW(window.SelectMember(QStringLiteral("ReductionRB"), 1));

    // The older-format question reaches the window; a window that refuses a
    // name there stops the read, and nothing is reset.
    class MisspeltHost : public FakeSettingsHost {
    public:
        SettingsStore::MsgAnswer MessageBox(const SettingsStore::MsgRequest&) override {
            throw ControlNames::UnknownControl(QStringLiteral("PasswordFeild"));
        }
    } misspelt;
    QJsonObject main = FullMainFile(QString());
    main.remove(QStringLiteral("PassEncrypt"));
    PutJson("vorn.preferences", main);
    EXPECT_THROW(ReadPreferences(settings, misspelt), ControlNames::UnknownControl);
    // A beep, a quit and a plain message are the marks of a reset. With none of them, and the file
    // still in place, the exception went through without touching the settings.
    EXPECT_EQ(misspelt.Beeps, 0);
    EXPECT_EQ(misspelt.Quits, 0);
    EXPECT_TRUE(misspelt.PlainMessages.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(Prefs("vorn.preferences")));
}

TEST_F(SettingsStoreTest, RejectedPasswordIsKeptAndNeverEncryptedTwice) {
    QJsonObject main = FullMainFile(QString());
    // This text was not made by EncryptPassword, and the test relies on its being rejected.
    // PassEncrypt stays at 1, so it is not mistaken for a plain password of the older format.
    const QString foreign = QStringLiteral("ZmFrZSBjaXBoZXIgdGV4dCEhISEhISEhISEhIQ==");
    main.insert(QStringLiteral("Password"), foreign);
    PutJson("vorn.preferences", main);

    ASSERT_EQ(ReadPreferences(settings, host), ReadResult::Read);
    EXPECT_TRUE(settings.Password.isEmpty());
    EXPECT_TRUE(settings.CurrentSetting.toObject().value("Password").toString().isEmpty());
    ASSERT_EQ(host.Asked.size(), 1u); // the user is told
    // The read shows no window in this case, so the message has none to belong to.
    EXPECT_EQ(host.Asked[0].Parent, MsgParent::None);
    EXPECT_EQ(host.Asked[0].Message,
              QStringLiteral("The saved password could not be decrypted and has not been used. "
                             "Please enter the password again and save the settings."));

    FakeSettingsWindow window;
    ReadPreferencesIntoWindow(settings, window);
    EXPECT_TRUE(window.ControlText("PasswordField").isEmpty());

    // Saving without a new password keeps the stored text as it was.
    ASSERT_TRUE(SavePreferences(settings, window, host, true));
    const QJsonObject saved = ReadJson("vorn.preferences");
    EXPECT_EQ(saved.value("Password").toString(), foreign);
    EXPECT_EQ(saved.value("PassEncrypt").toInt(), 1);
    EXPECT_EQ(host.Asked.size(), 1u); // not told again for the same text

    // A new password replaces it.
    window.Texts["PasswordField"] = QStringLiteral("fresh");
    ASSERT_TRUE(SavePreferences(settings, window, host, true));
    // The remembered text must go once a new password is saved. If it stayed, a later save with an
    // empty field could bring the rejected text back.
    EXPECT_EQ(settings.Password, QStringLiteral("fresh"));
    EXPECT_TRUE(settings.UnreadablePassword.isEmpty());
}

TEST_F(SettingsStoreTest, FillingShowsTheSettingsAndWritesNothing) {
    PutJson("vorn.preferences", FullMainFile(QStringLiteral("pw")));
    ASSERT_EQ(ReadPreferences(settings, host), ReadResult::Read);
    const QString before = ReadFromFile(Prefs("vorn.preferences"));

    FakeSettingsWindow w;
    ReadPreferencesIntoWindow(settings, w);
    EXPECT_EQ(w.ControlText("EndpointField"), kEndpoint);
    EXPECT_EQ(w.ControlText("PasswordField"), QStringLiteral("pw"));
    // Stored words become positions, and a save turns them back. In the menu "jpeg" is row 1; in
    // the size groups "height" is member 1 and "auto" is member 2. Changing the order in the
    // window would change the meaning of a saved choice.
    EXPECT_EQ(w.ListIndex("ConvertToMenu"), 1);
    EXPECT_EQ(w.SelectedMember("ReductionRB"), 1);
    EXPECT_EQ(w.SelectedMember("ThumbnailRB"), 2);
    EXPECT_TRUE(w.IsChecked("ThumbnailCB")); // "TRUE"
    EXPECT_EQ(w.SelectedMember("CaptureModeRB"), 1);
    EXPECT_EQ(w.ListIndex("FormatMenu"), 3);
    EXPECT_FALSE(w.IsChecked("CaptureHideMeCB"));
    EXPECT_EQ(w.ListIndex("SaveFileExtensionMenu"), 0);
    EXPECT_EQ(w.ListIndex("DefaultStatusMenu"), 1);
    EXPECT_EQ(w.SelectedMember("DeployTextFormatRB"), 1);
    EXPECT_EQ(w.ListIndex("FontMenu"), 2);
    EXPECT_EQ(w.ControlText("FontBox"), QStringLiteral("13"));
    EXPECT_EQ(w.ListIndex("EmptyElementSuffixMenu"), 1);
    EXPECT_EQ(w.ListIndex("MetaDataTabMenu"), 2);
    // Built-in rules replace the created rows.
    ASSERT_EQ(w.RowCount("Pathsbox"), 2);
    // Rows and columns count from 0, and the columns are label, extensions and path. Cell (1, 2)
    // is thus the path of the second rule.
    EXPECT_EQ(w.CellText("Pathsbox", 1, 2), QStringLiteral("images/"));
    // Blog menu: one row per blog, the numeric id 12 matches "12".
    ASSERT_EQ(w.RowCount("BlogNameMenu"), 2);
    EXPECT_EQ(w.CellText("BlogNameMenu", 1), QStringLiteral("Twelfth (website)"));
    EXPECT_EQ(w.ListIndex("BlogNameMenu"), 1);
    // The row's tag keeps the id as the JSON number it was in the list, although BlogID itself is
    // text.
    EXPECT_EQ(w.Tags["BlogNameMenu"][1], QJsonValue(12));
    EXPECT_EQ(w.BlogsJSON(), settings.Blogs);

    EXPECT_EQ(ReadFromFile(Prefs("vorn.preferences")), before);
}

TEST_F(SettingsStoreTest, FillingRulesForOddValues) {
    PutJson("vorn.preferences", FullMainFile(QStringLiteral("pw")));
    ASSERT_EQ(ReadPreferences(settings, host), ReadResult::Read);
    // From here the values are changed in memory, after a good read. That tests the filling alone,
    // with values that a hand-edited file might contain.
    settings.CaptureMode = QStringLiteral("Selection");
    settings.autoRenameIfExists = QStringLiteral("1");
    settings.CreateNewEntry = QString();
    settings.CaptureHideMe = QStringLiteral("maybe");
    settings.ShowMetadata = QString();
    settings.EmptyElementSuffix = QStringLiteral("xHtMl");
    settings.SaveFileExtension = QStringLiteral("md");
    settings.FontSize = QStringLiteral("DEFAULT");
    settings.FontName = QStringLiteral("Not Installed");
    settings.ConvertTo = QStringLiteral("webp");
    settings.ItemsJSON = QJsonObject();
    settings.Blogs = QJsonValue::Null;

    FakeSettingsWindow w;
    // Checked beforehand, so the unchecked state below proves that filling cleared it. For this
    // box "1" does not count as true.
    w.Checks["autoRenameIfExistsCB"] = true;
    ReadPreferencesIntoWindow(settings, w);
    EXPECT_EQ(w.SelectedMember("CaptureModeRB"), 0);
    EXPECT_FALSE(w.IsChecked("autoRenameIfExistsCB"));
    // The flags do not share one rule. An empty CreateNewEntry or an odd CaptureHideMe leaves the
    // box as it was created, while an empty ShowMetadata clears its box.
    EXPECT_TRUE(w.IsChecked("NewEntryCB"));      // kept as created
    EXPECT_TRUE(w.IsChecked("CaptureHideMeCB")); // kept as created
    EXPECT_FALSE(w.IsChecked("ShowMetadataCB"));
    EXPECT_EQ(w.ListIndex("EmptyElementSuffixMenu"), 0);
    // The extension is stored with its dot, so "md" matches no row, and -1 means that no row is
    // chosen.
    EXPECT_EQ(w.ListIndex("SaveFileExtensionMenu"), -1); // left as created
    EXPECT_EQ(w.ControlText("FontBox"), QStringLiteral("Default"));
    // A font that is not installed falls back to row 0, the row that a save writes as "Default".
    EXPECT_EQ(w.ListIndex("FontMenu"), 0);
    EXPECT_EQ(w.ListIndex("ConvertToMenu"), -1);
    EXPECT_EQ(w.RowCount("Pathsbox"), 2); // no rules: the created rows stay
    // Null blogs empty the menu, unlike an empty set of rules, which leaves the created rows in
    // place.
    EXPECT_EQ(w.RowCount("BlogNameMenu"), 0);
    EXPECT_TRUE(w.BlogsJSON().isNull());
}

TEST_F(SettingsStoreTest, FillingStopsAtAGapInTheRules) {
    PutJson("vorn.preferences", FullMainFile(QStringLiteral("pw")));
    PutJson("vorn.paths.preferences",
            QJsonObject{{"0", QJsonObject{{"label", "a"}, {"extensions", "*"}, {"path", "p/"}}},
                        {"2", QJsonObject{{"label", "c"}, {"extensions", "x"}, {"path", "q/"}}}});
    ASSERT_EQ(ReadPreferences(settings, host), ReadResult::Read); // reading is fine
    FakeSettingsWindow w;
    EXPECT_THROW(ReadPreferencesIntoWindow(settings, w), SettingsError);
    // Rules are taken by number, and the gap at "1" is met after rule "0" has been added. The
    // error therefore leaves the list half filled: the created rows are gone and a single rule is
    // shown.
    EXPECT_EQ(w.RowCount("Pathsbox"), 1);
}

namespace {

// A window set up control by control, for the exact file a save writes.
void SetUpWindowForSave(FakeSettingsWindow& w) {
    // The blanks around "bmp" are deliberate: the save must write the text as typed, without
    // trimming it.
    w.Texts = {{"EndpointField", kEndpoint},
               {"UserNameField", "melody"},
               {"PasswordField", "pw"},
               {"APIVersionField", "v1"},
               {"BlogIDField", "12"},
               {"ExtensionsField", "jpg"},
               {"ConvertFromField", " bmp "},
               {"ReductionSizeField", "800"},
               {"ThumbnailSizeField", "200"},
               {"AdminCGIField", "https://example.test/mt/mt.cgi"},
               {"OgImageCFField", "ogf"},
               {"CaptureBasenameField", "cap"},
               {"PDFThumbnailSizeField", "100"},
               {"TemplateArea", "T"},
               {"FontBox", "Default"}};
    // Assigning the whole map drops the states the window was created with. A box that is not
    // named here counts as unchecked and is written as "false".
    w.Checks = {{"ReductionCB", true},
                {"CaptureAddTSCB", true},
                {"ShowMetadataCB", true},
                {"autoRenameIfExistsCB", true}};
    // Member -1 means that no button is chosen. For ThumbnailRB it is saved as an empty
    // ThumbnailDim, while member 2 of ReductionRB is saved as "auto".
    w.Members = {{"ReductionRB", 2},
                 {"ThumbnailRB", -1},
                 {"PDFThumbnailRB", 0},
                 {"CaptureModeRB", 2},
                 {"DeployTextFormatRB", 0}};
    w.Index = {{"ConvertToMenu", 2},    {"FormatMenu", 1},
               {"PDFConvertToMenu", 0}, {"SaveFileExtensionMenu", 1},
               {"TextFormatMenu", 0},   {"DefaultStatusMenu", 2},
               {"FontMenu", 0},         {"EmptyElementSuffixMenu", 1},
               {"MetaDataTabMenu", -1}};
    // The order of the rows becomes the keys of the paths file: "Default" is saved under "0" and
    // "Docs" under "1".
    w.Rows["Pathsbox"] = {{"Default", "*", "files/"}, {"Docs", "pdf,doc", "docs/"}};
}

} // namespace

TEST_F(SettingsStoreTest, SaveWritesTheExactFiles) {
    FakeSettingsWindow w;
    SetUpWindowForSave(w);
    // Equal to the endpoint in the window, so the save sees no change of server and asks nothing.
    settings.Endpoint = kEndpoint;
    ASSERT_TRUE(SavePreferences(settings, w, host, false));

    const QString mainText = ReadFromFile(Prefs("vorn.preferences"));
    // Compact JSON: no blanks between tokens, no line ending.
    EXPECT_EQ(mainText.toUtf8(),
              QJsonDocument::fromJson(mainText.toUtf8()).toJson(QJsonDocument::Compact));
    EXPECT_FALSE(mainText.endsWith(u'\n'));
    QJsonObject main = ReadJson("vorn.preferences");
    AppSettings cipher;
    // The password is compared after decryption. Taking it out of the object also lets everything
    // else be compared in one step below.
    EXPECT_EQ(DecryptPassword(cipher, main.take("Password").toString()), QStringLiteral("pw"));
    const QJsonObject expected{
        {"ConfigVersion", 1},
        {"Endpoint", kEndpoint},
        {"Username", "melody"},
        {"PassEncrypt", 1},
        {"APIVersion", "v1"},
        {"BlogID", "12"},
        {"Extensions", "jpg"},
        {"ConvertFrom", " bmp "},
        {"ConvertTo", "gif"},
        {"Reduction", "true"},
        {"ReductionSize", "800"},
        {"ReductionDim", "auto"},
        {"Thumbnail", "false"},
        {"ThumbnailSize", "200"},
        {"ThumbnailDim", ""},
        {"CaptureFormat", "jpeg"},
        {"CaptureMode", "fullscreen"},
        {"CaptureBasename", "cap"},
        {"CaptureAddTS", "true"},
        {"AdminCGI", "https://example.test/mt/mt.cgi"},
        {"CaptureWithDontShadow", "false"},
        {"CaptureHideMe", "false"},
        {"ThumbnailSquare", "false"},
        {"PDFThumbnail", "false"},
        {"PDFThumbnailSize", "100"},
        {"PDFThumbnailDim", "width"},
        {"PDFConvertTo", "png"},
        {"PDFThumbnailSquare", "false"},
        {"ShowNotification", "true"},
        {"EntryTemplate", "T"},
        {"UploadWithEntry", "false"},
        {"TextFormat", "Markdown"},
        {"SaveFileExtension", ".md"},
        {"DeployTextFormat", "Markdown"},
        {"DefaultStatus", "Future"},
        {"FontName", "Default"},
        {"FontSize", "Default"},
        {"CreateNewEntry", "false"},
        {"ShowMetadata", "true"},
        {"MetaDataTabIndex", "-1"},
        {"HTMLToMarkdown", "false"},
        {"CaptureResize", "False"},
        {"EmptyElementSuffix", "HTML"},
        {"autoRenameIfExists", "true"},
        {"normalizeOrientation", "false"},
    };
    EXPECT_EQ(main, expected); // no "Blogs" while no list is known
    // Set by the save itself, since no reread takes place here. Most of the settings do not change
    // until the file is read again, as the checks at the end show.
    EXPECT_EQ(settings.PassEncrypt, 1);

    // The text can be compared letter by letter because QJsonObject keeps its keys sorted:
    // extensions, label, path.
    EXPECT_EQ(ReadFromFile(Prefs("vorn.paths.preferences")),
              QStringLiteral("{\"0\":{\"extensions\":\"*\",\"label\":\"Default\",\"path\":"
                             "\"files/\"},\"1\":{\"extensions\":\"pdf,doc\",\"label\":\"Docs\","
                             "\"path\":\"docs/\"}}"));
    // Without reread the settings stay as they were.
    EXPECT_EQ(settings.Username, QString());
    // The window had "auto" chosen and the file now says so, but the object still has its initial
    // "width".
    EXPECT_EQ(settings.ReductionDim, QStringLiteral("width"));
}

TEST_F(SettingsStoreTest, SaveMergesTheBlogsFilePerEndpoint) {
    const QJsonObject other{{"Blogs", QJsonArray{QJsonObject{{"id", 3}}}},
                            {"ogimage", QJsonObject{{"3", "o3"}}}};
    // Three members: another server, the same endpoint in capitals, and the endpoint being saved.
    // The last alone may change. Letter case matters for these keys, although it does not count as
    // a change of endpoint when saving.
    PutJson("vorn.blogs.preferences",
            QJsonObject{{"https://other.test/api.cgi", other},
                        {kEndpoint.toUpper(), QJsonObject{{"ogimage", QJsonObject{}}}},
                        {kEndpoint, QJsonObject{{"Blogs", TwoBlogs()},
                                                {"ogimage", QJsonObject{{"1", "first_og"}}},
                                                {"extra", "kept"}}}});
    FakeSettingsWindow w;
    SetUpWindowForSave(w);
    settings.Endpoint = kEndpoint;
    ASSERT_TRUE(SavePreferences(settings, w, host, false));

    const QJsonObject root = ReadJson("vorn.blogs.preferences");
    EXPECT_EQ(root.value("https://other.test/api.cgi").toObject(), other);
    EXPECT_EQ(root.value(kEndpoint.toUpper()).toObject(),
              (QJsonObject{{"ogimage", QJsonObject{}}}));
    const QJsonObject member = root.value(kEndpoint).toObject();
    EXPECT_EQ(member.value("Blogs").toArray(), TwoBlogs()); // no list known: kept
    EXPECT_EQ(member.value("extra").toString(), QStringLiteral("kept"));
    // The field name is merged by blog id. The window gives "ogf" for blog 12, and the entry of
    // blog 1 stays, so saving one blog does not erase the others.
    EXPECT_EQ(member.value("ogimage").toObject(), (QJsonObject{{"1", "first_og"}, {"12", "ogf"}}));
    // This lookup reads the blogs file and takes the id as a number, though the key in the file is
    // the text "12". An unknown blog or endpoint gives an empty string, not an error.
    EXPECT_EQ(GetOGImageBasename(kEndpoint, 12), QStringLiteral("ogf"));
    EXPECT_EQ(GetOGImageBasename(kEndpoint, 13), QString());
    EXPECT_EQ(GetOGImageBasename(QStringLiteral("https://nowhere.test/"), 1), QString());

    // A known blog list goes into both files and names the blog.
    w.Blogs = TwoBlogs();
    ASSERT_TRUE(SavePreferences(settings, w, host, false));
    EXPECT_EQ(ReadJson("vorn.preferences").value("Blogs").toArray(), TwoBlogs());
    // The name is set even though this save does not read the files again.
    EXPECT_EQ(settings.BlogName, QStringLiteral("Twelfth"));
    EXPECT_EQ(settings.Blogs, QJsonValue(TwoBlogs()));
}

TEST_F(SettingsStoreTest, SaveOfValuesThatCannotBeKeptAsShown) {
    FakeSettingsWindow w;
    SetUpWindowForSave(w);
    // 16 bytes ending in a tab do not survive the cipher: stored as typed.
    w.Texts["PasswordField"] = QStringLiteral("abcdefghijklmno\t");
    w.Texts["BlogIDField"] = QStringLiteral("0");
    // The list does contain a blog with id "0". That the old name stays shows that 0 is turned
    // down as an id, not merely left unfound.
    w.Blogs = QJsonArray{QJsonObject{{"id", "0"}, {"name", "Zero"}, {"class", "blog"}}};
    w.Rows["Pathsbox"].clear();
    settings.Endpoint = kEndpoint;
    settings.BlogName = QStringLiteral("Kept");
    ASSERT_TRUE(SavePreferences(settings, w, host, false));

    const QJsonObject main = ReadJson("vorn.preferences");
    EXPECT_EQ(main.value("Password").toString(), QStringLiteral("abcdefghijklmno\t"));
    // Leaving the key out marks the password as plain text. With PassEncrypt 1 the next read would
    // try to decrypt a text that was never encrypted.
    EXPECT_FALSE(main.contains("PassEncrypt"));
    EXPECT_EQ(settings.PassEncrypt, 0);
    EXPECT_EQ(settings.BlogName, QStringLiteral("Kept")); // blog id 0 names no blog
    // An empty list is still written, as an empty object, so the file differs from a missing one,
    // which brings in the built-in rules.
    EXPECT_EQ(ReadFromFile(Prefs("vorn.paths.preferences")), QStringLiteral("{}"));

    // The next read takes the file as one of the older format and asks again.
    host.Answers = {MsgAnswer::Cancel};
    // The record of blog 0 has no "url", yet the read does not reset, because id 0 is not looked
    // up.
    ASSERT_EQ(ReadPreferences(settings, host), ReadResult::Read);
    EXPECT_EQ(settings.Password, QStringLiteral("abcdefghijklmno\t"));
    ASSERT_EQ(host.Asked.size(), 1u);
    EXPECT_EQ(host.Asked[0].Message, QStringLiteral("The format of the configuration file has "
                                                    "changed. Please save the settings again."));
}

namespace {

// Makes the settings window's blog id differ from the settings it was filled
// from, as a user's edit does.
class EditingHost : public FakeSettingsHost {
public:
    SettingsWindowControls* ShowSettingsWindow() override {
        // The base class must run first, since it makes the window and fills it. An edit made
        // earlier would have no window to go to or would be overwritten.
        SettingsWindowControls* window = FakeSettingsHost::ShowSettingsWindow();
        Window->Texts["BlogIDField"] = QStringLiteral("12");
        return window;
    }
};

} // namespace

TEST_F(SettingsStoreTest, AResetInTheRereadStopsItsCallers) {
    // Blog 12 has no "url": harmless while blog 1 is chosen, fatal for blog 12.
    QJsonObject main = FullMainFile(QString());
    main.remove(QStringLiteral("PassEncrypt"));
    main.insert(QStringLiteral("Password"), QStringLiteral("pw"));
    main.insert(QStringLiteral("BlogID"), QStringLiteral("1"));
    main.insert(QStringLiteral("Blogs"),
                QJsonArray{QJsonObject{{"id", 1}, {"name", "a"}, {"class", "b"}, {"url", "u"}},
                           QJsonObject{{"id", 12}, {"name", "x"}, {"class", "blog"}}});

    // The older-format question: OK saves blog 12, whose reread resets.
    PutJson("vorn.preferences", main);
    EditingHost question;
    AppSettings asked;
    question.Settings = &asked;
    // The reset happens in the read inside the save, two calls down. The outer read has to pass it
    // on: returning Read would let the start continue with settings that were just moved away.
    EXPECT_EQ(ReadPreferences(asked, question), ReadResult::Reset);
    // Exactly one quit, so the outer call must not carry out a second reset of its own.
    EXPECT_EQ(question.Quits, 1);

    // A Save button with the entry list open: no reload after the reset.
    SetUp();
    PutJson("vorn.preferences", main);
    FakeSettingsHost saving;
    AppSettings s;
    saving.Settings = &s;
    // Cancel gets past the question without a save. The window stays available, filled with blog
    // 1, for the edit below.
    saving.Answers = {MsgAnswer::Cancel};
    ASSERT_EQ(ReadPreferences(s, saving), ReadResult::Read);
    saving.EntryListOpen = true;
    saving.Window->Texts["BlogIDField"] = QStringLiteral("12");
    // The save reports success because its files were written. The reset that follows in the
    // reread shows in the quit, not in the returned value.
    EXPECT_TRUE(SavePreferences(s, *saving.Window, saving, true));
    EXPECT_EQ(saving.Quits, 1);
    // An open entry list is normally reloaded when the blog changes, as
    // SaveCarriesChangesIntoOpenWindows checks. After a reset that must not happen, since the
    // program is quitting.
    EXPECT_TRUE(saving.Reloads.isEmpty());
}

TEST_F(SettingsStoreTest, BadBlogsFileStopsTheSaveBeforeAnyWrite) {
    WriteToFile(Prefs("vorn.blogs.preferences"), QStringLiteral("{not json"));
    FakeSettingsWindow w;
    SetUpWindowForSave(w);
    settings.Endpoint = kEndpoint;
    // The blogs file has to be merged, so it is parsed before anything is written. In the other
    // order an error would leave a new main file beside an old blogs file.
    EXPECT_THROW(SavePreferences(settings, w, host, false), SettingsError);
    EXPECT_FALSE(QFileInfo::exists(Prefs("vorn.preferences")));
    EXPECT_THROW(GetOGImageBasename(kEndpoint, 1), SettingsError);

    WriteToFile(Prefs("vorn.blogs.preferences"), QStringLiteral("  \n"));
    EXPECT_TRUE(SavePreferences(settings, w, host, false)); // blank: an empty root
}

TEST_F(SettingsStoreTest, EndpointChangeClosesListWindowsOrCallsTheSaveOff) {
    struct Case {
        const char* Name;
        bool ListOpen, AssetsOpen;
        // Used up in the order of the questions: the entry list asks first, then the asset
        // manager. A closed window asks nothing, so it needs no answer.
        std::deque<MsgAnswer> Answers;
        bool Saved;
        bool ListOpenAfter, AssetsOpenAfter;
        std::vector<MsgParent> AskedOver;
        int Beeps;
    };
    // Cancel calls the save off with a beep and no file, but nothing is undone. In "OK then
    // Cancel" the entry list is already closed and stays closed, while the asset manager remains
    // open.
    const std::vector<Case> cases = {
        {"OK to both",
         true,
         true,
         {MsgAnswer::Action, MsgAnswer::Action},
         true,
         false,
         false,
         {MsgParent::EntryList, MsgParent::AssetManager},
         0},
        {"Cancel first",
         true,
         true,
         {MsgAnswer::Cancel},
         false,
         true,
         true,
         {MsgParent::EntryList},
         1},
        {"OK then Cancel",
         true,
         true,
         {MsgAnswer::Action, MsgAnswer::Cancel},
         false,
         false,
         true,
         {MsgParent::EntryList, MsgParent::AssetManager},
         1},
        {"asset manager only",
         false,
         true,
         {MsgAnswer::Action},
         true,
         false,
         false,
         {MsgParent::AssetManager},
         0},
        {"neither open", false, false, {}, true, false, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        FakeSettingsHost h;
        h.EntryListOpen = c.ListOpen;
        h.AssetManagerOpen = c.AssetsOpen;
        h.Answers = c.Answers;
        FakeSettingsWindow w;
        SetUpWindowForSave(w);
        AppSettings s;
        // Differs from the endpoint in the window, which is what makes the save ask about the open
        // windows.
        s.Endpoint = QStringLiteral("https://old.test/api.cgi");
        EXPECT_EQ(SavePreferences(s, w, h, false), c.Saved);
        EXPECT_EQ(QFileInfo::exists(Prefs("vorn.preferences")), c.Saved);
        EXPECT_EQ(h.EntryListOpen, c.ListOpenAfter);
        EXPECT_EQ(h.AssetManagerOpen, c.AssetsOpenAfter);
        EXPECT_EQ(h.Beeps, c.Beeps);
        ASSERT_EQ(h.Asked.size(), c.AskedOver.size());
        for (size_t i = 0; i < h.Asked.size(); ++i) {
            EXPECT_EQ(h.Asked[i].Parent, c.AskedOver[i]);
            EXPECT_EQ(h.Asked[i].Message, QStringLiteral("Because the setting of the API has been "
                                                         "changed, This window will be closed."));
        }
    }

    // Letter case alone is no change.
    FakeSettingsHost h;
    h.EntryListOpen = true;
    FakeSettingsWindow w;
    SetUpWindowForSave(w);
    AppSettings s;
    s.Endpoint = kEndpoint.toUpper();
    // The blog is the same as in the window too, so nothing but the letter case of the endpoint
    // differs.
    s.BlogID = QStringLiteral("12");
    EXPECT_TRUE(SavePreferences(s, w, h, false));
    EXPECT_TRUE(h.Asked.empty());
}

TEST_F(SettingsStoreTest, SaveCarriesChangesIntoOpenWindows) {
    PutJson("vorn.preferences", FullMainFile(QStringLiteral("pw")));
    ASSERT_EQ(ReadPreferences(settings, host), ReadResult::Read);
    FakeSettingsWindow w;
    ReadPreferencesIntoWindow(settings, w);

    // Unchanged values reach no window.
    ASSERT_TRUE(SavePreferences(settings, w, host, true));
    EXPECT_TRUE(host.Fonts.isEmpty());
    EXPECT_TRUE(host.OgImages.isEmpty());
    EXPECT_TRUE(host.Reloads.isEmpty());

    host.EntryListOpen = true;
    // Row 0 is the default font, but the size box still says 13. The result is the family "System"
    // with size 13, and line height 0 because a size was given.
    w.Index["FontMenu"] = 0;
    w.Texts["OgImageCFField"] = QStringLiteral("new_og");
    w.Texts["BlogIDField"] = QStringLiteral("1");
    ASSERT_TRUE(SavePreferences(settings, w, host, true));
    ASSERT_EQ(host.Fonts.size(), 1);
    EXPECT_EQ(host.Fonts[0].Family, QStringLiteral("System"));
    EXPECT_EQ(host.Fonts[0].Size, 13);
    EXPECT_EQ(host.Fonts[0].LineHeight, 0);
    // The window gets the id of the blog chosen in this save, 1, with the new field name, not the
    // id 12 that was in use before.
    EXPECT_EQ(host.OgImages, (QList<QStringList>{{"1", "new_og"}}));
    ASSERT_EQ(host.Reloads.size(), 1);
    // The title needs the name of the new blog, so blog 1 has to be looked up before the list is
    // reloaded.
    EXPECT_EQ(host.Reloads[0].Title, QStringLiteral("List Entries - First"));
    EXPECT_EQ(host.Reloads[0].BlogID, 1);
    EXPECT_EQ(host.Reloads[0].EndPoint, kEndpoint);
    EXPECT_EQ(host.Reloads[0].PageSize, 50);
    EXPECT_EQ(settings.BlogID, QStringLiteral("1")); // read back
    EXPECT_EQ(settings.OgImageCF, QStringLiteral("new_og"));

    // The field takes any number of digits; the list gets the nearest int.
    w.Texts["BlogIDField"] = QStringLiteral("99999999999");
    ASSERT_TRUE(SavePreferences(settings, w, host, true));
    ASSERT_EQ(host.Reloads.size(), 2);
    // The number exceeds what an int can hold, so it is held at the largest int. Wrapping around
    // could give the id of some other blog.
    EXPECT_EQ(host.Reloads[1].BlogID, 2147483647);
}

// A save that changes what a client is made from tells the host once, after
// the reread; a blog of the same id on a new endpoint is not known by the old
// one's name or address.
TEST_F(SettingsStoreTest, ASavedChangeOfServerRenewsTheClientsAndForgetsTheOldBlog) {
    const struct {
        const char* Field;
        const char* Value;
        bool Renews;
    } cases[] = {{"EndpointField", "https://other.test/mt-data-api.cgi", true},
                 {"UserNameField", "writer", true},
                 {"PasswordField", "new-pw", true},
                 {"APIVersionField", "v4", true},
                 {"OgImageCFField", "another_og", false},
                 {"BlogIDField", "1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        PutJson("vorn.preferences", FullMainFile(QStringLiteral("pw")));
        // Assigning new contents keeps the object at the same address, so host.Settings stays
        // valid. SetUp is not called in this loop, so the blogs file written by earlier cases
        // remains.
        settings = AppSettings();
        ASSERT_EQ(ReadPreferences(settings, host), ReadResult::Read);
        ASSERT_EQ(settings.BlogURL, QStringLiteral("https://example.test/twelve/"));
        FakeSettingsWindow w;
        ReadPreferencesIntoWindow(settings, w);
        w.Texts[QString::fromLatin1(c.Field)] = QString::fromLatin1(c.Value);
        const bool newServer = QLatin1String(c.Field) == QLatin1String("EndpointField");
        if (newServer) {
            // As the settings window leaves them: the old server's blog lists go.
            w.Blogs = QJsonValue::Null;
            // Both copies of the list must go. Blog 12 exists in the old list, so a copy left
            // behind would give the blog on the new server the old name and address.
            settings.Blogs = QJsonValue();
        }
        FakeSettingsHost saving;
        ASSERT_TRUE(SavePreferences(settings, w, saving, true));
        // The clients depend on the endpoint, user name, password and API version. Another blog or
        // image field is used with the same clients, so those cases expect 0.
        EXPECT_EQ(saving.ServerChanges, c.Renews ? 1 : 0);
        // With blog 1 chosen the name becomes "First", so it is not empty. It is empty for a new
        // server alone, where no list is known yet.
        EXPECT_EQ(settings.BlogName.isEmpty(), newServer) << settings.BlogName.toStdString();
        EXPECT_EQ(settings.BlogURL.isEmpty(), newServer) << settings.BlogURL.toStdString();
    }

    // A list stored for the new endpoint names the blog; an address it does
    // not give is not the old blog's either.
    const QString stored = QStringLiteral("https://stored.test/mt-data-api.cgi");
    PutJson("vorn.blogs.preferences",
            QJsonObject{
                {stored,
                 QJsonObject{{"Blogs", QJsonArray{QJsonObject{
                                           {"id", 12}, {"name", "Stored"}, {"class", "blog"}}}}}}});
    FakeSettingsWindow w;
    ReadPreferencesIntoWindow(settings, w);
    w.Texts["EndpointField"] = stored;
    // The last case of the loop left blog 1 chosen. The stored list knows only blog 12, so the id
    // is set again here.
    w.Texts["BlogIDField"] = QStringLiteral("12");
    w.Blogs = QJsonValue::Null;
    settings.Blogs = QJsonValue();
    FakeSettingsHost saving;
    ASSERT_TRUE(SavePreferences(settings, w, saving, true));
    EXPECT_EQ(settings.BlogName, QStringLiteral("Stored"));
    // Before this save the address was that of blog 1 on the old server. Finding a name without an
    // address must clear it, or the new blog would be opened at the wrong place.
    EXPECT_EQ(settings.BlogURL, QString());
}

TEST(SettingsHelpers, EditorFontsEndpointsAndNumbers) {
    // The word for the default is accepted in any letter case, both for the name and for the size.
    const EditorFont system = EditorFontFor(QStringLiteral("default"), QStringLiteral("DEFAULT"));
    EXPECT_EQ(system.Family, QStringLiteral("System"));
    EXPECT_EQ(system.Size, 0);
    // A fixed line height of 17 goes with the default size. A given size leaves it at 0, even with
    // the default family.
    EXPECT_EQ(system.LineHeight, 17);
    const EditorFont given = EditorFontFor(QStringLiteral("Noto Serif"), QStringLiteral("14"));
    EXPECT_EQ(given.Family, QStringLiteral("Noto Serif"));
    EXPECT_EQ(given.Size, 14);
    EXPECT_EQ(given.LineHeight, 0);

    struct Split {
        const char* Endpoint;
        const char* CGIPath;
        const char* Script;
    };
    // The script is what follows the last slash, and the slash stays with the path. Without a
    // slash the path is empty, and with one at the end the script is. Joining the two parts gives
    // back the input in all three cases.
    for (const Split& c :
         {Split{"https://a.test/cgi/mt-data-api.cgi", "https://a.test/cgi/", "mt-data-api.cgi"},
          Split{"noslash", "", "noslash"}, Split{"https://a.test/", "https://a.test/", ""}}) {
        QString cgi, script;
        SplitEndpoint(QString::fromLatin1(c.Endpoint), cgi, script);
        EXPECT_EQ(cgi, QString::fromLatin1(c.CGIPath));
        EXPECT_EQ(script, QString::fromLatin1(c.Script));
        EXPECT_EQ(cgi + script, QString::fromLatin1(c.Endpoint));
    }

    EXPECT_EQ(NumericValue(QStringLiteral("12")), 12);
    // Leading blanks are skipped and reading stops at the first character that does not belong to
    // the number, so " 3.5px" gives 3.5. Text without a number in front gives 0.
    EXPECT_EQ(NumericValue(QStringLiteral(" 3.5px")), 3.5);
    EXPECT_EQ(NumericValue(QStringLiteral("abc")), 0);
    EXPECT_EQ(NumericValue(QString()), 0);

    struct Whole {
        const char* Text;
        int Value;
    };
    // Fractions are cut towards zero, so "-3.5" gives -3, and values beyond an int are held at its
    // limits. "1e400" is too large even for a double and gives 0, not the largest int. The
    // smallest int is written as a difference because 2147483648 does not fit an int.
    for (const Whole& c :
         {Whole{"12", 12}, Whole{"12.9", 12}, Whole{"-3.5", -3}, Whole{"99999999999", 2147483647},
          Whole{"-99999999999", -2147483647 - 1}, Whole{"1e400", 0}, Whole{"x", 0}})
        EXPECT_EQ(IntegerValue(QString::fromLatin1(c.Text)), c.Value) << c.Text;
}
