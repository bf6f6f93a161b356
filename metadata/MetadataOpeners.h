#pragma once

#include <QDateTime>
#include <QDialog>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DataApiClient;

class DatePicker;
class CategoryListBox;
class MetadataEditor;

// How an entry editor opens its two sheets: the metadata sheet filled from
// the editor and its entry object (with the blog's categories), and the date
// picker for the editor's own date fields. The editor's ShowMetadata and
// ShowCal call these.
namespace MetadataOpeners {

// Shows a sheet window-modal over its parent and returns when it has closed.
// Tests replace the runner, so that no modal loop waits for a person.
using ModalRunner = std::function<void(QDialog& sheet)>;
void SetModalRunner(ModalRunner runner);
void RunModal(QDialog& sheet);

// The path of a blog's category list below the API base.
QString CategoriesPath(int blogID);

// The blog's categories for the sheet: the response cache under the endpoint
// of the editor's own client, else one request through that client (cached
// under the same key, a failure as null so that the next opening asks again).
// Items is the array, or null when none are known; Error the server's message
// when the request failed.
struct CategoryLoad {
    QJsonValue Items;
    QString Error;
};
// What is known without asking the server. When the request is due,
// `request` gets the client and the cache key, and `done` of
// TakeCategories takes its reply.
struct CategoryRequest {
    std::shared_ptr<DataApiClient> Client;
    int BlogID = 0;
    QString Key;
};
CategoryLoad KnownCategories(MetadataEditor& editor, std::optional<CategoryRequest>* request);
// The reply of that request, cached and kept by the editor.
CategoryLoad TakeCategories(MetadataEditor& editor, const CategoryRequest& request,
                            const QJsonObject& reply);

// Fills the list as an indented tree (two spaces per level), each row's tag the
// category id, each row with a check box.
void BuildCategoryBox(CategoryListBox& list, const QJsonArray& items);

// Sets a new picker up for the date being edited (today when there is none):
// years 2001 to the current year + 1, the month of the date.
void PrepareCalendar(DatePicker& picker, const QDateTime& date);

// The metadata sheet in normal mode (deploy false) or in the mode that goes on
// into a deploy; returns when the sheet has closed. The sheet opens at once;
// categories that must be asked for load off the GUI thread while it is open
// (its Categories tab says so), and no window waits for them.
void ShowMetadata(MetadataEditor& editor, bool deploy);
// The date picker for the editor's date fields; returns when it has closed.
void ShowCal(MetadataEditor& editor);

} // namespace MetadataOpeners
