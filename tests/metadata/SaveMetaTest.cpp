#include "metadata/MetadataSave.h"
#include "metadata/MetadataSheet.h"
#include "tests/metadata/StandInEditor.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// QJsonObject keeps its keys sorted, so equal objects give equal text and expected strings must
// list their keys alphabetically. A value that is not an object comes out as {}.
QString JsonText(const QJsonValue& value) {
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// Text that is not valid JSON gives an empty object without complaint, so a typing slip in a table
// row would act like "{}".
QJsonObject Parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(SaveMetaObject, SheetStatesGiveTheseEntryObjects) {
    struct Case {
        const char* name;
        const char* entry; // before
        MetadataSave::SheetValues sheet;
        const char* expected;
    };
    using V = MetadataSave::SheetValues;
    // The values stand in this order: excerpt, extended text, keywords, basename, note, tags,
    // number of category rows, checked ids, primary id. The row count decides what an empty set of
    // checks means: with 3 rows the ids become [] and the primary "0", with 0 rows the stored
    // categories stay. Members the sheet does not know, such as id, pass through.
    const Case cases[] = {
        {"tag pieces are trimmed, empty ones kept", "{}",
         V{"e", "m", "k", "", "n", " one , two  ,, four", 0, {}, {}},
         R"({"excerpt":"e","keywords":"k","more":"m","revision-note":"n","tags":["one","two","","four"]})"},
        {"an empty tag field clears the tags with an empty array", R"({"tags":["old"]})",
         V{"", "", "", "", "", "", 0, {}, {}},
         R"({"excerpt":"","keywords":"","more":"","revision-note":"","tags":[]})"},
        {"an empty basename keeps the stored one", R"({"basename":"kept","id":5})",
         V{"", "", "", "", "", "", 0, {}, {}},
         R"({"basename":"kept","excerpt":"","id":5,"keywords":"","more":"","revision-note":"","tags":[]})"},
        {"a basename is written", "{}", V{"", "", "", "new_name", "", "", 0, {}, {}},
         R"({"basename":"new_name","excerpt":"","keywords":"","more":"","revision-note":"","tags":[]})"},
        {"checked rows in list order, the primary among them", "{}",
         V{"", "", "", "", "", "", 3, {"3", "1"}, "1"},
         R"({"categoryId":"1","categoryIds":["3","1"],"excerpt":"","keywords":"","more":"","revision-note":"","tags":[]})"},
        {"a selected row without its box is primary only", "{}",
         V{"", "", "", "", "", "", 3, {"3"}, "2"},
         R"({"categoryId":"2","categoryIds":["3"],"excerpt":"","keywords":"","more":"","revision-note":"","tags":[]})"},
        {"every box unchecked in a filled list clears the categories",
         R"({"categoryId":"2","categoryIds":["2","3"]})", V{"", "", "", "", "", "", 3, {}, {}},
         R"({"categoryId":"0","categoryIds":[],"excerpt":"","keywords":"","more":"","revision-note":"","tags":[]})"},
        {"a list that could not be filled keeps the categories",
         R"({"categoryId":"2","categoryIds":["2","3"]})", V{"", "", "", "", "", "", 0, {}, {}},
         R"({"categoryId":"2","categoryIds":["2","3"],"excerpt":"","keywords":"","more":"","revision-note":"","tags":[]})"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the name tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(JsonText(MetadataSave::EntryObject(Parse(c.entry), c.sheet)), c.expected)
            << c.name;
}

TEST(SaveMetaEditor, TheSheetWritesFieldsStatusAndMarksIntoTheEditor) {
    StandInEditor editor;
    editor.SetDate(QDateTime(QDate(2014, 10, 8), QTime(12, 30, 5)));
    editor.More = "old extended";
    MetadataSheet sheet;
    // Without this link SaveMeta has nowhere to write and would only close the sheet.
    sheet.Parent = &editor;
    sheet.ExtendedArea()->setPlainText("new extended");
    sheet.ExcerptArea()->setPlainText("An excerpt.");
    sheet.TagsField()->setText("a, b");
    // The same day the editor already has, so the date must not be set again; the time below goes
    // from 12:30:05 to 13:00:00.
    sheet.YMDField()->setText("2014-10-08");
    sheet.HMSField()->setText("13:00:00");
    sheet.MetaStatusMenu()->setCurrentIndex(2);
    sheet.SaveMeta();

    // Only the time field differed, so only it was set.
    EXPECT_EQ(editor.Calls, QStringList{"time:13:00:00"});
    EXPECT_EQ(editor.SelectedDate, QDateTime(QDate(2014, 10, 8), QTime(13, 0, 0)));
    EXPECT_EQ(editor.StatusRow, 2);
    // Row 2 of the menu reaches the editor both as a row number and as its text.
    EXPECT_EQ(editor.Status, "Future");
    EXPECT_EQ(editor.More, "new extended");
    EXPECT_TRUE(editor.MetadataSaved);
    EXPECT_TRUE(editor.SaveChanges);
    // No basename, because the field was blank and the entry had none, and no category members,
    // because the list has no rows.
    EXPECT_EQ(
        JsonText(editor.Entry),
        R"({"excerpt":"An excerpt.","keywords":"","more":"new extended","revision-note":"","tags":["a","b"]})");

    // Saving again with nothing edited still marks the editor.
    editor.Marks = 0;
    sheet.SaveMeta();
    // Asks for at least one mark, leaving the exact number of marks per save open.
    EXPECT_GE(editor.Marks, 1);
}

TEST(SaveMetaEditor, ASheetWithoutEditorOnlyCloses) {
    MetadataSheet sheet;
    // Shown first, since a sheet that was never on screen would pass the check below without being
    // closed.
    sheet.show();
    sheet.SaveMeta();
    EXPECT_FALSE(sheet.isVisible());
}
