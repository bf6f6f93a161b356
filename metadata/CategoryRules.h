#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// The category list of the metadata sheet without the sheet: the rows built
// from a blog's categories, and the rules that keep the primary category (the
// selected row) in step with the checked rows after each click.
namespace CategoryRules {

// Where a click fell, as the sheet records it for its 10 ms timer: "cb,<row>"
// on the check box (x 6 to 19, counted from the cell's left edge), else
// "cell,<row>".
QString ClickRecord(int row, int x);
bool OnCheckBox(int x);

struct ListState {
    QList<bool> Checked;
    int Selected = -1; // the primary row; -1: none
};

// The rules, run on the state the list's own click handling left: a checked
// box with no primary makes its row the primary; unchecking the primary drops
// it; a click beside a box on the selected row checks it; with no primary left,
// the topmost checked row becomes it. An empty record changes nothing.
void Apply(const QString& record, ListState& state);

struct Row {
    QString Text; // the label, indented by two spaces per level
    QString Tag;  // the category id as text
};

// The rows of a blog's categories ("label", "id", "parent"): each category
// directly followed by its subcategories, siblings in the order given. Only
// categories reachable from the parent "0" are listed, each once: a repeated
// id counts by its first record only (ids and parents compared ignoring
// case). The tree is cut at kMaxCategoryLevels levels and kMaxCategoryRows
// rows, so no reply can fill the list beyond what a blog holds.
inline constexpr int kMaxCategoryLevels = 32;
inline constexpr int kMaxCategoryRows = 5000;
QList<Row> BuildRows(const QJsonArray& items);

// A list member of an entry object ("tags", "categoryIds") as texts: the
// elements of an array (numbers in decimal), the comma-separated items of a
// text (trimmed, empty ones dropped); any other value gives none.
QStringList ListItems(const QJsonValue& value);

// A member as text: a text as it stands, a number in decimal, else empty.
QString Text(const QJsonValue& value);

} // namespace CategoryRules
