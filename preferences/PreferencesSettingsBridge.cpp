/*
 * Lets settings code read and write the window's controls by name, without knowing their widget
 * classes. The first lookup fills two maps, one of single controls and one of radio button groups;
 * Control and Group search them without regard to case and throw UnknownControl for a name they do
 * not find. The accessors for text, check marks and lists then test the widget's class, and one
 * they do not handle gives an empty result or no effect. The font menu is an exception in the list
 * methods that read or set rows: it may hold a single row, so they ask the window instead.
 */
#include "preferences/PreferencesSettingsBridge.h"

#include "preferences/Preferences.h"
#include "settings/ControlNames.h"
#include "settings/FileHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>

// The bridge is a base of the window, so the cast is valid only for an object that really is a
// Preferences. The const is removed because the reading methods need the window's non-const
// control accessors.
Preferences& PreferencesSettingsBridge::Window() const {
    return static_cast<Preferences&>(const_cast<PreferencesSettingsBridge&>(*this));
}

// Both maps are filled in one pass, so a filled mControls means that the groups are there too. The
// pointers are taken once: the controls must exist before the first lookup and must not be
// replaced later.
void PreferencesSettingsBridge::MapControls() const {
    if (!mControls.isEmpty())
        return;
    Preferences& window = Window();
    const auto add = [this](const char* name, QWidget* control) {
        // Keys are stored in lower case, and Control and Group lower the name they are given, so
        // both sides must keep doing so.
        mControls.insert(QString::fromLatin1(name).toLower(), control);
    };
    // Text fields, the text area and the combo box.
    add("EndpointField", window.EndpointField());
    add("UserNameField", window.UserNameField());
    add("PasswordField", window.PasswordField());
    add("APIVersionField", window.APIVersionField());
    add("BlogIDField", window.BlogIDField());
    add("ExtensionsField", window.ExtensionsField());
    add("ConvertFromField", window.ConvertFromField());
    add("ReductionSizeField", window.ReductionSizeField());
    add("ThumbnailSizeField", window.ThumbnailSizeField());
    add("AdminCGIField", window.AdminCGIField());
    add("OgImageCFField", window.OgImageCFField());
    add("CaptureBasenameField", window.CaptureBasenameField());
    add("PDFThumbnailSizeField", window.PDFThumbnailSizeField());
    add("TemplateArea", window.TemplateArea());
    add("FontBox", window.FontBox());
    // Check boxes.
    add("ReductionCB", window.ReductionCB());
    add("ThumbnailCB", window.ThumbnailCB());
    add("CaptureResizeCB", window.CaptureResizeCB());
    add("autoRenameIfExistsCB", window.autoRenameIfExistsCB());
    add("normalizeOrientationCB", window.normalizeOrientationCB());
    add("CaptureAddTSCB", window.CaptureAddTSCB());
    add("HTMLToMarkdownCB", window.HTMLToMarkdownCB());
    add("CaptureWithDontShadowCB", window.CaptureWithDontShadowCB());
    add("ThumbnailSquareCB", window.ThumbnailSquareCB());
    add("PDFThumbnailCB", window.PDFThumbnailCB());
    add("PDFThumbnailSquareCB", window.PDFThumbnailSquareCB());
    add("UploadWithEntryCB", window.UploadWithEntryCB());
    add("NewEntryCB", window.NewEntryCB());
    add("ShowMetadataCB", window.ShowMetadataCB());
    add("CaptureHideMeCB", window.CaptureHideMeCB());
    // Pop-up menus and the list box.
    add("ConvertToMenu", window.ConvertToMenu());
    add("FormatMenu", window.FormatMenu());
    add("PDFConvertToMenu", window.PDFConvertToMenu());
    add("SaveFileExtensionMenu", window.SaveFileExtensionMenu());
    add("TextFormatMenu", window.TextFormatMenu());
    add("DefaultStatusMenu", window.DefaultStatusMenu());
    add("FontMenu", window.FontMenu());
    add("EmptyElementSuffixMenu", window.EmptyElementSuffixMenu());
    add("MetaDataTabMenu", window.MetaDataTabMenu());
    add("BlogNameMenu", window.BlogNameMenu());
    add("Pathsbox", window.Pathsbox());

    // A group's members are stored in index order, because SelectedMember and SelectMember use the
    // position as the member's number. The count must match the buttons the window has: 3 asks for
    // members 0, 1 and 2.
    const auto group = [this](const char* name, int count, auto member) {
        QList<QAbstractButton*> members;
        for (int i = 0; i < count; ++i)
            members << member(i);
        mGroups.insert(QString::fromLatin1(name).toLower(), members);
    };
    group("ReductionRB", 3, [&window](int i) { return window.ReductionRB(i); });
    group("ThumbnailRB", 3, [&window](int i) { return window.ThumbnailRB(i); });
    group("PDFThumbnailRB", 3, [&window](int i) { return window.PDFThumbnailRB(i); });
    group("CaptureModeRB", 3, [&window](int i) { return window.CaptureModeRB(i); });
    group("DeployTextFormatRB", 2, [&window](int i) { return window.DeployTextFormatRB(i); });
}

QWidget* PreferencesSettingsBridge::Control(const QString& name) const {
    MapControls();
    QWidget* control = mControls.value(name.toLower());
    // A control registered as null is treated like an unknown name, so callers never get a null
    // pointer.
    if (!control)
        throw ControlNames::UnknownControl(name);
    return control;
}

QList<QAbstractButton*> PreferencesSettingsBridge::Group(const QString& name) const {
    MapControls();
    const auto found = mGroups.constFind(name.toLower());
    // Searching with constFind tells a missing group from one with no members, which value() alone
    // would not.
    if (found == mGroups.constEnd())
        throw ControlNames::UnknownControl(name);
    return found.value();
}

QString PreferencesSettingsBridge::ControlText(const QString& control) const {
    QWidget* widget = Control(control);
    if (auto* field = qobject_cast<QLineEdit*>(widget))
        return field->text();
    if (auto* area = qobject_cast<QPlainTextEdit*>(widget))
        return area->toPlainText();
    // For a menu this is the text of the chosen row, and it is empty when nothing is chosen.
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return box->currentText();
    return QString();
}

void PreferencesSettingsBridge::SetControlText(const QString& control, const QString& text) {
    QWidget* widget = Control(control);
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        field->setText(text);
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(widget)) {
        area->setPlainText(text);
    } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
        // On a menu that cannot be edited, setCurrentText selects the row with that text; if there
        // is none, the selection stays as it was.
        if (box->isEditable())
            box->setEditText(text);
        else
            box->setCurrentText(text);
    }
}

bool PreferencesSettingsBridge::IsChecked(const QString& control) const {
    auto* box = qobject_cast<QCheckBox*>(Control(control));
    // A partly checked box counts as not checked, as does a control that is no check box.
    return box && box->checkState() == Qt::Checked;
}

void PreferencesSettingsBridge::SetChecked(const QString& control, bool checked) {
    if (auto* box = qobject_cast<QCheckBox*>(Control(control)))
        box->setChecked(checked);
}

int PreferencesSettingsBridge::SelectedMember(const QString& group) const {
    const QList<QAbstractButton*> members = Group(group);
    for (int i = 0; i < members.size(); ++i) {
        if (members.at(i) && members.at(i)->isChecked())
            return i;
    }
    // -1 means that no member is checked.
    return -1;
}

void PreferencesSettingsBridge::SelectMember(const QString& group, int member) {
    const QList<QAbstractButton*> members = Group(group);
    // A number outside the group is ignored, so this method cannot be used to clear a choice.
    if (member >= 0 && member < members.size() && members.at(member))
        members.at(member)->setChecked(true);
}

int PreferencesSettingsBridge::ListIndex(const QString& control) const {
    QWidget* widget = Control(control);
    // Tested before the general case, because the font menu is a combo box too and would report
    // the index of its single row.
    if (widget == Window().FontMenu())
        return Window().FontMenuRow();
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return box->currentIndex();
    if (auto* list = qobject_cast<QTableWidget*>(widget)) {
        // A selected table row gives one item per cell, in no promised order, so the smallest row
        // is taken: items in rows 4, 4 and 2 give 2.
        const QList<QTableWidgetItem*> selected = list->selectedItems();
        int row = -1;
        for (QTableWidgetItem* item : selected) {
            if (row < 0 || item->row() < row)
                row = item->row();
        }
        return row;
    }
    return -1;
}

void PreferencesSettingsBridge::SetListIndex(const QString& control, int row) {
    QWidget* widget = Control(control);
    if (widget == Window().FontMenu()) {
        Window().SetFontMenuRow(row);
    } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
        // A row outside the menu clears the choice instead of keeping the old one.
        box->setCurrentIndex(row >= 0 && row < box->count() ? row : -1);
    } else if (auto* list = qobject_cast<QTableWidget*>(widget)) {
        // Cleared first, so that a row outside the table leaves nothing selected.
        list->clearSelection();
        if (row >= 0 && row < list->rowCount())
            list->selectRow(row);
    }
}

int PreferencesSettingsBridge::RowCount(const QString& control) const {
    QWidget* widget = Control(control);
    if (widget == Window().FontMenu())
        return int(Window().FontMenuRows().size());
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return box->count();
    if (auto* list = qobject_cast<QTableWidget*>(widget))
        return list->rowCount();
    return 0;
}

QString PreferencesSettingsBridge::CellText(const QString& control, int row, int column) const {
    QWidget* widget = Control(control);
    // The font menu lists its fonts only once it is on screen; its rows are
    // read from the window until then.
    if (widget == Window().FontMenu())
        return column == 0 ? Window().FontMenuRows().value(row) : QString();
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return row >= 0 && row < box->count() && column == 0 ? box->itemText(row) : QString();
    if (auto* list = qobject_cast<QTableWidget*>(widget)) {
        const QTableWidgetItem* item = list->item(row, column);
        // A cell that was never filled has no item, and a position outside the table has none
        // either; both read as empty text.
        return item ? item->text() : QString();
    }
    return QString();
}

void PreferencesSettingsBridge::DeleteAllRows(const QString& control) {
    QWidget* widget = Control(control);
    if (auto* box = qobject_cast<QComboBox*>(widget))
        box->clear();
    else if (auto* list = qobject_cast<QTableWidget*>(widget))
        list->setRowCount(0);
}

void PreferencesSettingsBridge::AddRow(const QString& control, const QStringList& cells,
                                       const QJsonValue& tag) {
    QWidget* widget = Control(control);
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        // A new row is not a choice: the menu keeps its selection.
        const QSignalBlocker quiet(box);
        // An empty menu would select its first new row by itself. The index was -1 before, and
        // setting it again keeps the menu without a choice.
        const int selected = box->currentIndex();
        box->addItem(cells.value(0), tag.toVariant());
        box->setCurrentIndex(selected);
    } else if (auto* list = qobject_cast<QTableWidget*>(widget)) {
        const int row = list->rowCount();
        list->insertRow(row);
        // The table's columns set the count: with three columns and two cells the last one is
        // empty, and surplus cells are dropped. The tag is used only for menus.
        for (int column = 0; column < list->columnCount(); ++column) {
            auto* item = new QTableWidgetItem(cells.value(column));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // The table takes ownership of the item, so it is not deleted here.
            list->setItem(row, column, item);
        }
    }
}

QJsonValue PreferencesSettingsBridge::BlogsJSON() const {
    return Window().BlogsJSON;
}

void PreferencesSettingsBridge::SetBlogsJSON(const QJsonValue& blogs) {
    // Sets the list alone; the rows of the blog menu are not rebuilt from it here.
    Window().BlogsJSON = blogs;
}
