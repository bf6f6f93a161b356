#include "metadata/CategoryRules.h"
#include "metadata/MetadataSheet.h"
#include "tests/support/Waits.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using CategoryRules::ListState;

// "x" checked, "." unchecked, "*" the primary (checked), "o" the primary unchecked.
ListState Parse(const QString& rows) {
    ListState state;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QChar c = rows.at(i);
        state.Checked.append(c == 'x' || c == '*');
        if (c == '*' || c == 'o')
            state.Selected = int(i);
    }
    return state;
}

QString Show(const ListState& state) {
    QString rows;
    for (int i = 0; i < state.Checked.size(); ++i) {
        if (i == state.Selected)
            rows += state.Checked.at(i) ? '*' : 'o';
        else
            rows += state.Checked.at(i) ? 'x' : '.';
    }
    return rows;
}

QJsonObject Category(int id, const QString& label, const QString& parent) {
    return {{"id", id}, {"label", label}, {"parent", parent}};
}

} // namespace

TEST(CategoryClicks, TheCheckBoxIsAtXSixToNineteen) {
    EXPECT_EQ(CategoryRules::ClickRecord(3, 5), "cell,3");
    EXPECT_EQ(CategoryRules::ClickRecord(3, 6), "cb,3");
    EXPECT_EQ(CategoryRules::ClickRecord(3, 19), "cb,3");
    EXPECT_EQ(CategoryRules::ClickRecord(3, 20), "cell,3");
}

TEST(CategoryClicks, RulesKeepThePrimaryInStepWithTheCheckedRows) {
    // Each step: the state the list's own handling left after a click, the
    // click, and the state after the rules.
    struct Step {
        const char* before;
        const char* click;
        const char* after;
    };
    const Step steps[] = {
        {"..x.....", "cb,2", "..*....."},   // checking with no primary makes it
        {"........", "cell,4", "........"}, // a click on nothing selected changes nothing
        {"....o...", "cell,4", "....*..."}, // a click beside the box checks the selected row
        {".*..x...", "cb,4", ".*..x..."},   // checking another box keeps the primary
        {"..x.o..x", "cb,4", "..*....x"},   // unchecking the primary: the topmost checked
        {"....o...", "cb,4", "........"},   // unchecking the last checked leaves none
        {".*..x...", "cb,1", ".*..x..."},   // checking the unchecked primary keeps it
        {".o......", "cb,4", ".o......"},   // an unchecked primary stays while boxes are clicked
        {"x.......", "", "x......."},       // no pending click: nothing
        {"..x.....", "cb,99", "..*....."},  // a row that is gone still hands out the primary
    };
    for (const Step& step : steps) {
        ListState state = Parse(step.before);
        CategoryRules::Apply(step.click, state);
        EXPECT_EQ(Show(state), step.after) << step.before << " " << step.click;
    }
}

TEST(CategoryTree, IndentedRowsInTreeOrderWithTheirIds) {
    const QJsonArray items{Category(1, "News", "0"), Category(2, "Tech", "1"),
                           Category(3, "Life", "0"), Category(4, "Lost", "77"),
                           Category(5, "Gadgets", "2")};
    QStringList rows;
    for (const CategoryRules::Row& row : CategoryRules::BuildRows(items))
        rows << row.Text + "|" + row.Tag;
    EXPECT_EQ(rows, (QStringList{"News|1", "  Tech|2", "    Gadgets|5", "Life|3"}));

    // Categories that are their own ancestors end instead of looping.
    const QJsonArray loop{Category(1, "A", "0"), Category(2, "B", "1"),
                          Category(1, "A again", "2")};
    EXPECT_EQ(CategoryRules::BuildRows(loop).size(), 2);
}

// A reply that repeats ids gave copies to the power of the levels (a 1,501-byte
// reply, 5.6 million rows): each category is one row, and the tree is capped.
TEST(CategoryTree, RepeatedIdsAreOneRowAndTheTreeIsCapped) {
    QJsonArray repeated;
    for (int level = 1; level <= 12; ++level)
        for (int copy = 0; copy < 3; ++copy)
            repeated.append(Category(level, copy ? "copy" : "first", QString::number(level - 1)));
    const QList<CategoryRules::Row> rows = CategoryRules::BuildRows(repeated);
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.last().Text, QString(22, ' ') + "first");

    QJsonArray deep;
    for (int level = 1; level <= 200; ++level)
        deep.append(Category(level, "d", QString::number(level - 1)));
    EXPECT_EQ(CategoryRules::BuildRows(deep).size(), CategoryRules::kMaxCategoryLevels);

    QJsonArray wide;
    for (int id = 1; id <= CategoryRules::kMaxCategoryRows + 10; ++id)
        wide.append(Category(id, "w", "0"));
    EXPECT_EQ(CategoryRules::BuildRows(wide).size(), CategoryRules::kMaxCategoryRows);
}

TEST(CategoryTree, ListMembersOfAnEntryObject) {
    EXPECT_EQ(CategoryRules::ListItems(QJsonArray{"a", 2, "c"}), (QStringList{"a", "2", "c"}));
    EXPECT_EQ(CategoryRules::ListItems(" a, b ,,c "), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(CategoryRules::ListItems(QJsonValue(7)), QStringList());
    EXPECT_EQ(CategoryRules::ListItems(QJsonObject{{"a", 1}}), QStringList());
}

TEST(CategoryListBox, ABoxClickTogglesAndALabelClickSelects) {
    MetadataSheet sheet;
    CategoryListBox& list = *sheet.CategoriesList();
    for (const char* label : {"News", "Tech", "Life"})
        list.AddRow(label, label);
    sheet.MetaTabPanel()->SetValue(3);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto click = [&](int row, int x) {
        const QRect cell = list.visualItemRect(list.item(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + x, cell.center().y()));
    };
    // A click on Tech's box checks it; 10 ms later it is the primary.
    click(1, 12);
    EXPECT_TRUE(list.CellCheck(1));
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(sheet.LastCellClick, "cb,1");
    ASSERT_TRUE(WaitForEqual([&] { return list.ListIndex(); }, 1))
        << "the primary row after the box's click";
    EXPECT_TRUE(sheet.LastCellClick.isEmpty());
    // A click on Life's label selects and checks it.
    click(2, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.CellCheck(2); }))
        << "the label's click never checked its box";
    EXPECT_EQ(list.ListIndex(), 2);
    EXPECT_TRUE(list.CellCheck(1));
    // Unchecking the primary hands it to the topmost checked row.
    click(2, 8);
    ASSERT_TRUE(WaitForEqual([&] { return list.ListIndex(); }, 1))
        << "the primary row after the uncheck";
    EXPECT_FALSE(list.CellCheck(2));
    // Space toggles the current row's box and leaves the primary alone.
    list.setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_TRUE(list.CellCheck(0));
    EXPECT_EQ(list.ListIndex(), 1);
}
