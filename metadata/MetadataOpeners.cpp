/*
 * Opens an entry's metadata sheet and its date picker as modal dialogs and fills them from the
 * editor. ShowMetadata builds the sheet, copies the entry's values into its controls, fills the
 * category list and then blocks in RunModal until the sheet has closed. Categories come from the
 * editor or the response cache through KnownCategories; if neither gives an array, a request runs
 * while the sheet is open and TakeCategories handles its reply. The one piece of shared state here
 * is the replaceable modal runner.
 */
#include "metadata/MetadataOpeners.h"

#include "app/App.h"
#include "dataapi/DataApiClient.h"
#include "dataapi/ErrorReason.h"
#include "metadata/CategoryRules.h"
#include "metadata/DatePicker.h"
#include "metadata/EntryDates.h"
#include "metadata/MetadataEditor.h"
#include "metadata/MetadataSheet.h"
#include "platform/OffThreadCall.h"
#include "texts/AppTexts.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

namespace MetadataOpeners {

namespace {

// The static inside the function is created on first use, so SetModalRunner and RunModal share one
// runner whatever the order of static initialisation. It starts out empty, which means the real
// modal loop.
ModalRunner& Runner() {
    static ModalRunner runner;
    return runner;
}

} // namespace

// Passing an empty function brings back the real modal loop.
void SetModalRunner(ModalRunner runner) {
    Runner() = std::move(runner);
}

void RunModal(QDialog& sheet) {
    if (Runner()) {
        Runner()(sheet);
        return;
    }
    // Set before exec(), which would otherwise make the dialog application-modal and block the
    // other windows too.
    sheet.setWindowModality(Qt::WindowModal);
    sheet.exec();
}

// Blog 3 gives "/sites/3/categories?fields=label,id,parent&updated_at=category".
QString CategoriesPath(int blogID) {
    return QStringLiteral("/sites/") + QString::number(blogID) +
           QStringLiteral("/categories?fields=label,id,parent&updated_at=category");
}

CategoryLoad KnownCategories(MetadataEditor& editor, std::optional<CategoryRequest>* request) {
    CategoryLoad load;
    // The editor's own list is the fallback: it is what the caller gets when the entry has no blog
    // (an ID of 0 or less) or there is no client, and no request is then due.
    load.Items = editor.KnownCategories();
    request->reset();
    const int blog = editor.EntryBlogID();
    if (blog <= 0)
        return load;
    const std::shared_ptr<DataApiClient> client = editor.FreshClient();
    if (!client)
        return load;
    // The key names the server the categories came from: the client's own
    // endpoint, not whatever the settings say now.
    const QString key = ResponseCache::CategoriesKey(client->ScriptAddress(), blog);
    std::shared_ptr<ResponseCache> cache = App() ? App()->APICache : nullptr;
    QJsonValue cached;
    // A cache hit replaces the editor's list even when the stored value is null. A null left by a
    // failed request therefore ends up as a non-array below and makes a new request due.
    if (cache && cache->Lookup(key, &cached))
        load.Items = cached;
    if (!load.Items.isArray())
        *request = CategoryRequest{client, blog, key};
    else
        editor.SetKnownCategories(load.Items);
    return load;
}

CategoryLoad TakeCategories(MetadataEditor& editor, const CategoryRequest& request,
                            const QJsonObject& reply) {
    CategoryLoad load;
    const QJsonValue items = reply.value(QStringLiteral("items"));
    if (items.isArray())
        load.Items = items;
    else
        load.Error = ErrorReason(reply, &Texts::NetworkFailureText);
    // On failure Items is still null here, and that null goes both to the cache and to the editor
    // in place of an older list.
    if (std::shared_ptr<ResponseCache> cache = App() ? App()->APICache : nullptr)
        cache->Store(request.Key, load.Items);
    editor.SetKnownCategories(load.Items);
    return load;
}

// Rows are appended in the order BuildRows gives them, so a caller that fills the list again has
// to clear it first.
void BuildCategoryBox(CategoryListBox& list, const QJsonArray& items) {
    for (const CategoryRules::Row& row : CategoryRules::BuildRows(items))
        list.AddRow(row.Text, row.Tag);
}

void PrepareCalendar(DatePicker& picker, const QDateTime& date) {
    picker.SetStartYear(2001);
    // The upper limit moves with the clock: in 2030 the last year is 2031.
    picker.SetEndYear(QDate::currentDate().year() + 1);
    // An invalid date is kept as "no original date", while GetDate below still receives it as it
    // is.
    picker.OrigDate = date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
    picker.GetDate(date);
}

void ShowMetadata(MetadataEditor& editor, bool deploy) {
    // A QPointer, because the sheet is a child of the editor's window and goes with it if that
    // window is destroyed while the modal loop runs.
    QPointer<MetadataSheet> sheet = new MetadataSheet(editor.EditorWindow());
    sheet->Parent = &editor;
    for (QPlainTextEdit* area :
         {sheet->ExcerptArea(), sheet->ExtendedArea(), sheet->KeywordsArea()})
        editor.CheckSpelling(area);
    QStringList ticked;
    qint64 primary = 0;
    // The extended text comes from the editor itself, not from the entry object's "more".
    sheet->ExtendedArea()->setPlainText(editor.ExtendedText());

    const QJsonValue entryValue = editor.EntryObject();
    // Each key is tested before it is read, so a missing one leaves its control, or the local
    // default, as it was.
    if (entryValue.isObject()) {
        const QJsonObject entry = entryValue.toObject();
        using CategoryRules::Text;
        if (entry.contains(QStringLiteral("categoryIds")))
            ticked = CategoryRules::ListItems(entry.value(QStringLiteral("categoryIds")));
        if (entry.contains(QStringLiteral("excerpt")))
            sheet->origExcerpt = Text(entry.value(QStringLiteral("excerpt")));
        if (entry.contains(QStringLiteral("revision-note")))
            sheet->NoteField()->setText(Text(entry.value(QStringLiteral("revision-note"))));
        if (entry.contains(QStringLiteral("keywords")))
            sheet->KeywordsArea()->setPlainText(Text(entry.value(QStringLiteral("keywords"))));
        if (entry.contains(QStringLiteral("basename")))
            sheet->BasenameField()->setText(Text(entry.value(QStringLiteral("basename"))));
        if (entry.contains(QStringLiteral("categoryId")))
            primary = EntryDates::LeadingNumber(Text(entry.value(QStringLiteral("categoryId"))));
        if (entry.contains(QStringLiteral("tags")))
            sheet->TagsField()->setText(
                CategoryRules::ListItems(entry.value(QStringLiteral("tags")))
                    .join(QStringLiteral(", ")));
    }

    // The list, once the categories are known, with the entry's ticked and
    // its primary one chosen.
    const auto fill = [sheet, ticked, primary](const CategoryLoad& load) {
        CategoryListBox& list = *sheet->CategoriesList();
        // This can run twice for one sheet, first with what is known and again with the reply, so
        // the old rows have to go first.
        list.clear();
        if (load.Items.isArray()) {
            BuildCategoryBox(list, load.Items.toArray());
            for (int row = 0; row < list.count(); ++row) {
                // Ticked ids are compared as text without regard to case, the primary id as a
                // number.
                const QString tag = list.RowTag(row);
                for (const QString& id : ticked) {
                    if (tag.compare(id, Qt::CaseInsensitive) == 0) {
                        list.SetCellCheck(row, true);
                        break;
                    }
                }
                if (EntryDates::LeadingNumber(tag) == primary)
                    list.SetListIndex(row);
            }
        }
        if (!load.Error.isEmpty())
            sheet->ShowCategoriesError(load.Error);
    };
    std::optional<CategoryRequest> request;
    fill(KnownCategories(editor, &request));
    if (request) {
        // Asked for off the GUI thread: the sheet (and every other window)
        // takes input meanwhile. The answer goes nowhere once the sheet is gone.
        sheet->ShowCategoriesLoading(true);
        // A child of the sheet, so deleting the sheet deletes the loader as well.
        auto* loader = new QObject(sheet);
        const std::shared_ptr<DataApiClient> client = request->Client;
        const QString path = CategoriesPath(request->BlogID);
        // The work function holds its own copies of the client pointer and the path, so it touches
        // neither the editor nor the sheet off the GUI thread.
        OffThreadCall::Run(
            loader, [client, path] { return client->Get(path, true); },
            [&editor, sheet, fill, asked = *request](const QJsonObject& reply) {
                // Has to come before fill: turning loading off puts the list back on its tab,
                // which would hide an error message that fill had just shown there.
                sheet->ShowCategoriesLoading(false);
                fill(TakeCategories(editor, asked, reply));
            });
    }

    const int tab = editor.RememberedTab();
    // A negative remembered tab means none; the application's index is used then, or 3, the
    // categories tab, without an application.
    sheet->MetaTabPanel()->SetValue(tab >= 0 ? tab : (App() ? App()->MetaDataTabIndex : 3));

    const QString status = editor.StatusWord();
    // The positions match the rows of the sheet's status menu and the words in SaveMeta. A status
    // that matches none of them leaves the menu on its first row, Draft.
    const char* words[] = {"Draft", "Publish", "Future"};
    for (int row = 0; row < 3; ++row) {
        if (status.compare(QLatin1String(words[row]), Qt::CaseInsensitive) == 0)
            sheet->MetaStatusMenu()->setCurrentIndex(row);
    }

    if (deploy) {
        sheet->SheetMode = MetadataSheet::Mode::Deploy;
        sheet->OKButton()->setText(AppTexts::kHelpDeploy());
        sheet->ReEditButton()->setVisible(true);
    } else {
        sheet->SheetMode = MetadataSheet::Mode::Normal;
        sheet->OKButton()->setText(QStringLiteral("OK"));
        // In normal mode the second button saves and deploys, so it is hidden when the editor
        // cannot deploy. In deploy mode the same button cancels the waiting deploy.
        if (editor.CanDeploy())
            sheet->ReEditButton()->setText(AppTexts::kButtonSaveAndDeploy());
        else
            sheet->ReEditButton()->setVisible(false);
    }

    sheet->Slider1()->setValue(editor.RememberedSummaryLevel());
    sheet->YMDField()->setText(editor.DateFieldText());
    sheet->HMSField()->setText(editor.TimeFieldText());
    sheet->DateZone()->setText(editor.DateZoneText());
    sheet->SetHTML(editor.EntryHTML());
    // Comes after the slider is set: a changed slider value runs SetSummary, which empties the
    // excerpt at level 0, and this puts the entry's own excerpt back.
    sheet->ExcerptArea()->setPlainText(sheet->origExcerpt);

    RunModal(*sheet);
    // If the sheet has already gone with its parent, data() is null and the delete does nothing.
    delete sheet.data();
}

void ShowCal(MetadataEditor& editor) {
    QPointer<DatePicker> picker = new DatePicker(editor.EditorWindow());
    PrepareCalendar(*picker, editor.AuthoredOn());
    // The picker works for the editor here; the one opened from the metadata sheet gets a null
    // Parent and has MetaWin set instead.
    picker->Parent = &editor;
    RunModal(*picker);
    delete picker.data();
}

} // namespace MetadataOpeners
