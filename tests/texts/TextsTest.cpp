/*
 * Checks the table of English texts, the getters built on it and the translations that replace
 * them. A getter looks for "App." plus the text's name in the JSON file of the language and falls
 * back to the English default when the row is absent or unfit. The fixture points that lookup at a
 * temporary folder where each test writes its own language file. Both the folder and the default
 * locale are shared by the whole program, so the fixture sets them again when a test ends. The
 * last test reads the shipped Japanese file directly, without the getters.
 */
#include "texts/AppTexts.h"
#include "texts/Translations.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// An unknown name gives a marker text instead of an empty one, so that a renamed text shows
// plainly in the failed comparison.
QString DefaultOf(const char* name) {
    for (const Texts::TextInfo& text : Texts::All())
        if (qstrcmp(text.name, name) == 0)
            return QString::fromUtf8(text.english);
    return QStringLiteral("<no such text>");
}

// A translations folder of its own; forgets it again at the end.
class TranslationsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // From here on the language files are looked for in the test's own folder.
        Translations::Reset(dir.path());
    }
    void TearDown() override {
        // The default locale decides which language the getters use when called without one; the C
        // locale keeps one test's choice from reaching the next.
        QLocale::setDefault(QLocale::c());
        Translations::Reset();
    }
    // The language code is the file name, so "xx" is written to xx.json. An existing file is
    // replaced.
    void Write(const QString& language, const QJsonObject& table) {
        QFile file(dir.filePath(language + QStringLiteral(".json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(table).toJson());
    }
    QTemporaryDir dir;
};
} // namespace

TEST(Texts, OddDefaultsAreKeptLetterForLetter) {
    struct Row {
        const char* name;
        QString english;
    };
    // The texts are spelled out a second time so that a well-meant tidying of the table shows up:
    // kAlignRight starts with a space and kAlignCenter does not, and kMessageDeleteDesc has a
    // typographic apostrophe.
    const Row rows[] = {
        {"kInlineCode", QStringLiteral("`Inline Code`")},
        {"kMenuComment", QStringLiteral("<!--Comment-->")},
        {"kMessageDeleteDesc", QString::fromUtf8("You can\u2019t undo this action.")},
        {"kAlignRight", QStringLiteral(" ( align right )")},
        {"kAlignCenter", QStringLiteral("( align center )")},
        {"kMessageSaveChanges",
         QStringLiteral("Save changes for this entry \"[_1]\" before closing?")},
        {"kMessageBodyCompleteDeploy", QStringLiteral("Entry '[_1]' registered to Movable Type.")},
        {"kLabelSet12th", QStringLiteral("Set 1st row to <TH>")},
        {"kShowBody", QStringLiteral("Body : Extended = 1 : 0")},
        {"kLabelUploading", QStringLiteral("Uploading [_1] ...")},
        {"KLinkText", QStringLiteral("Link Text")},
        {"AppVersion", QStringLiteral("1.0.0 (115)")},
        {"kCurrentLanguage", QStringLiteral("en_us")},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DefaultOf(row.name), row.english) << row.name;
}

TEST(Texts, GettersReturnTheEnglishDefaultWithoutTranslation) {
    // Getters without an argument follow the default locale, so it is fixed here; otherwise the
    // result would hang on the machine's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(AppTexts::kButtonCancel(), QStringLiteral("Cancel"));
    EXPECT_EQ(AppTexts::kErrorMessage(), QStringLiteral("An Error Occurred."));
    EXPECT_EQ(AppTexts::kInlineCode(), QStringLiteral("`Inline Code`"));
    EXPECT_EQ(AppTexts::kAlignRight(), QStringLiteral(" ( align right )"));
    EXPECT_EQ(AppTexts::kMessageDeleteDesc(),
              QString::fromUtf8("You can\u2019t undo this action."));
    EXPECT_EQ(AppTexts::kVersion(), QStringLiteral("Version"));
    EXPECT_EQ(AppTexts::AppVersion(), QStringLiteral("1.0.0 (115)"));
    // English in name: no file is read, whatever the folder holds.
    EXPECT_EQ(AppTexts::kButtonCancel(QStringLiteral("en_us")), QStringLiteral("Cancel"));
}

TEST(Texts, NamesAreUniqueAndDefaultsAreSingleLines) {
    QSet<QByteArray> names;
    for (const Texts::TextInfo& text : Texts::All()) {
        // Looked up before the insert, because a set takes a duplicate without a word.
        EXPECT_FALSE(names.contains(text.name)) << text.name;
        names.insert(text.name);
        const QString english = QString::fromUtf8(text.english);
        EXPECT_FALSE(english.isEmpty()) << text.name;
        // Code units below 0x20 are control characters: a line feed (0x0A) or a tab (0x09) fails,
        // a space (0x20) just passes.
        for (QChar c : english)
            EXPECT_GE(c.unicode(), 0x20) << text.name;
    }
    // The names that break the naming rule are kept as they are.
    for (const char* name : {"KLinkText", "KRevealInFinder", "AppVersion", "kErrorIsDirectry",
                             "kImageRIght", "kTitleFindAndREplace", "kLabelHIdeMe"})
        EXPECT_TRUE(names.contains(name)) << name;
}

TEST_F(TranslationsFolder, TranslationIsFoundUnderAppDotName) {
    Write(QStringLiteral("xx"), QJsonObject{
                                    {"App.kButtonCancel", "Annuler"},
                                    {"App.KLinkText", "Texte du lien"},
                                    {"App.AppVersion", "1.0.0 (115) xx"},
                                    {"kButtonSave", "no App. prefix: never used"},
                                });
    const QString xx = QStringLiteral("xx");
    EXPECT_EQ(AppTexts::kButtonCancel(xx), QStringLiteral("Annuler"));
    EXPECT_EQ(AppTexts::KLinkText(xx), QStringLiteral("Texte du lien"));
    EXPECT_EQ(AppTexts::AppVersion(xx), QStringLiteral("1.0.0 (115) xx"));
    // Missing from the translation: the English default.
    EXPECT_EQ(AppTexts::kButtonSave(xx), QStringLiteral("Save"));
    EXPECT_EQ(AppTexts::kMenuComment(xx), QStringLiteral("<!--Comment-->"));
    // A language without any translation file.
    EXPECT_EQ(AppTexts::kButtonCancel(QStringLiteral("zz")), QStringLiteral("Cancel"));
}

TEST_F(TranslationsFolder, EmptyLanguageMeansTheCurrentLanguage) {
    Write(QStringLiteral("ja"),
          QJsonObject{{"App.kButtonCancel", QString::fromUtf8("キャンセル")}});
    QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
    // The territory is dropped: ja_JP gives "ja", and with it the file ja.json.
    EXPECT_EQ(Translations::CurrentLanguage(), QStringLiteral("ja"));
    EXPECT_EQ(AppTexts::kButtonCancel(), QString::fromUtf8("キャンセル"));
    // No Reset follows the change of locale: the language must be worked out anew and not stay at
    // the one first used. British English gives "en_us" too, the code of the built-in texts.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    EXPECT_EQ(Translations::CurrentLanguage(), QStringLiteral("en_us"));
    EXPECT_EQ(AppTexts::kButtonCancel(), QStringLiteral("Cancel"));
}

TEST_F(TranslationsFolder, TranslationMustKeepThePlaceholders) {
    // A translation is taken only if it has the same placeholders as the English text. One that
    // lost its [_1] would drop the value to be shown, and one that gained a mark would show it
    // raw, as nothing is filled in there.
    Write(QStringLiteral("xx"),
          QJsonObject{
              {"App.kMessageCompleteCount", "[_1] fichier(s) envoye(s)."},
              {"App.kConfirmInList", "Changer [_2] pour [_1] ?"}, // order may differ
              {"App.kErrorUploading", "Erreur d'envoi."},         // lost its [_1]
              {"App.kButtonCancel", "Annuler [_1]"},              // gained one
              {"App.kTitle", 42},                                 // not a text
          });
    const QString xx = QStringLiteral("xx");
    EXPECT_EQ(AppTexts::kMessageCompleteCount(xx), QStringLiteral("[_1] fichier(s) envoye(s)."));
    EXPECT_EQ(AppTexts::kConfirmInList(xx), QStringLiteral("Changer [_2] pour [_1] ?"));
    // Refusal goes row by row: these three fall back to English while the two above, from the same
    // file, stay translated.
    EXPECT_EQ(AppTexts::kErrorUploading(xx),
              QStringLiteral("An Error Occurred while uploading [_1]."));
    EXPECT_EQ(AppTexts::kButtonCancel(xx), QStringLiteral("Cancel"));
    EXPECT_EQ(AppTexts::kTitle(xx), QStringLiteral("Title"));
}

TEST(Texts, ShippedJapaneseTranslationMatchesTheTable) {
    // Taken from the source tree by a path fixed at build time, so the folder the getters
    // currently use does not matter.
    QFile file(QStringLiteral(VORN_SOURCE_DIR "/resources/translations/ja.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonObject table = QJsonDocument::fromJson(file.readAll(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    // Valid JSON that is not an object, such as an array, passes the error check but gives an
    // empty table.
    ASSERT_FALSE(table.isEmpty());

    // Keyed with the "App." prefix, so that the keys of the JSON file can be looked up unchanged.
    QHash<QString, QString> english;
    for (const Texts::TextInfo& text : Texts::All())
        english.insert(QStringLiteral("App.") + QLatin1String(text.name),
                       QString::fromUtf8(text.english));
    // Every text of the table has its Japanese row, else a Japanese
    // interface shows it in English.
    QStringList missing;
    // Collected first and reported together, so that one run names all the rows still to be
    // translated.
    for (const Texts::TextInfo& text : Texts::All())
        if (!table.contains(QStringLiteral("App.") + QLatin1String(text.name)))
            missing.append(QLatin1String(text.name));
    EXPECT_TRUE(missing.isEmpty()) << "no Japanese row: " << missing.join(u' ').toStdString();
    for (auto it = table.begin(); it != table.end(); ++it) {
        // The other direction: a row whose text is not in the table, such as a misspelled key. It
        // has to stop here, since the lookup below would give an empty English text and count no
        // marks in it.
        ASSERT_TRUE(english.contains(it.key())) << it.key().toStdString();
        ASSERT_TRUE(it.value().isString()) << it.key().toStdString();
        const QString text = it.value().toString();
        for (const char* mark : {"[_1]", "[_2]"})
            EXPECT_EQ(text.count(QLatin1String(mark)),
                      english.value(it.key()).count(QLatin1String(mark)))
                << it.key().toStdString();
    }
    // Texts that one message box or menu shows side by side stay apart.
    const auto ja = [&](const char* name) {
        // Lower case makes two labels that differ only in capitals count as the same.
        return table.value(QStringLiteral("App.") + QLatin1String(name)).toString().toLower();
    };
    EXPECT_NE(ja("kButtonSaveEntry"), ja("kButtonRemove"));
    EXPECT_NE(ja("kButtonSaveEntry"), ja("kButtonCancel"));
    EXPECT_NE(ja("kStatusDraft"), ja("kStatusPublish"));
    EXPECT_NE(ja("kStatusPublish"), ja("kStatusFuture"));
    EXPECT_NE(ja("kSaveEditorSetting"), ja("kResetEditorSetting"));
    // This row holds the language's own code, as the English default holds "en_us".
    EXPECT_EQ(ja("kCurrentLanguage"), QStringLiteral("ja"));
}
