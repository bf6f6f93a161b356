/*
 * Sets the menu items to suit an editor and registers the editor's handlers for the menu commands.
 * Event_EnableMenuItems copies the window's state into a State and Enable applies it to the items.
 * AddMenuHandlers pairs the names from MenuHandlerNames with a table of member functions by
 * position and gives the application a callback for each, then adds callbacks for the standard
 * editing commands that act while a web view has the focus. A callback's result tells whether the
 * editor took the command.
 */
#include "editor/EditEntryMenus.h"

#include "app/App.h"
#include "app/MenuBar.h"
#include "editor/EditEntry.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWebEngineView>

namespace EditorMenus {

namespace {

bool SameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Several items are changed in one direction: the status in force is disabled, the page and admin
// items are shown, the swap of an even split is disabled, and nothing here reverses that. When
// their condition does not hold, these items keep the state they had before the call, so it
// matters what that state was.
void Enable(const State& s) {
    // 1. Deploy: while the editor's settings name the current endpoint. The
    // deploy segment of the toolbar still deploys, with the editor's own.
    FileDeployEntry()->SetEnabled(s.Uploadable);
    // 2, 3.
    MarkdownSelectColor()->SetVisible(true);
    MarkdownSelectColor()->SetEnabled(true);
    EditRedo()->SetEnabled(true);
    EditPaste()->SetEnabled(true);
    // 4. The toolbar row, while the window is on screen.
    if (s.WindowVisible) {
        // The two items exclude each other: with the row shown, Hide is enabled and Show is not.
        // For a window off screen both are left alone.
        PanelsShow()->SetEnabled(!s.ToolBarVisible);
        PanelsHide()->SetEnabled(s.ToolBarVisible);
    }
    // 5. The status in force is checked and cannot be chosen again.
    const struct {
        MenuItem* Item;
        const char* Status;
    } statuses[] = {{FileStatusPublish(), "Publish"},
                    {FileStatusFuture(), "Future"},
                    {FileStatusDraft(), "Draft"}};
    // All three marks are cleared before one is set, so a mark from an earlier status does not
    // stay, and a status outside the table leaves none checked.
    for (const auto& status : statuses)
        status.Item->SetChecked(false);
    for (const auto& status : statuses)
        if (SameText(s.EntryStatus, QLatin1String(status.Status))) {
            status.Item->SetChecked(true);
            status.Item->SetEnabled(false);
        }
    // 6. Shift turns the editor setting's save into its reset.
    FileSaveEditorSetting()->SetText(s.Shift ? AppTexts::kResetEditorSetting()
                                             : AppTexts::kSaveEditorSetting());
    FileSaveEditorSetting()->SetVisible(true);
    FileSaveEditorSetting()->SetEnabled(true);
    // 7, 8. The published page and the admin screen.
    const QJsonObject entry = s.EntryJSON.toObject();
    // toObject() gives an empty object for any other kind of value, so the lookups are harmless
    // without an entry. The page item is shown for any permalink but enabled for a Publish status
    // alone; an entry with no status key leaves its enabled state as it was.
    if (s.EntryJSON.isObject() && entry.contains(QLatin1String("permalink"))) {
        FileViewPage()->SetVisible(true);
        if (entry.contains(QLatin1String("status")))
            FileViewPage()->SetEnabled(
                SameText(entry.value(QLatin1String("status")).toVariant().toString(),
                         QStringLiteral("Publish")));
    }
    // The presence of id and AdminCGI is tested, not their values; a BlogID of 0 counts as having
    // no blog.
    if (s.EntryJSON.isObject() && entry.contains(QLatin1String("id")) && s.APISettings.isObject() &&
        s.APISettings.toObject().contains(QLatin1String("AdminCGI")) && s.BlogID != 0) {
        FileEditEntry()->SetVisible(true);
        FileEditEntry()->SetEnabled(true);
    }
    // 9, 10. The body/extended split; swapping an even split changes nothing.
    for (MenuItem* item : {ColumnSeparator(), PanelsShowBody(), PanelsShowExtended(),
                           PanelsShowBodyExtended(), PanelsToggleBodyExtended()})
        item->SetVisible(true);
    // An exact comparison works because 0.5 has an exact binary form and the double-click stores
    // just that value. A split dragged to 0.499 is not even, and swapping it gives 0.501.
    if (s.EditorUpperCol == 0.5)
        PanelsToggleBodyExtended()->SetEnabled(false);
    // 11. The commands that need a selection.
    const bool selection = s.SelectionLength >= 1;
    // Visibility follows the selection both ways, so these items come back as soon as one
    // character is selected.
    for (MenuItem* item : {MarkdownEscape(), MarkdownUnescape(), MarkdownConvert()})
        item->SetVisible(selection);
}

} // namespace EditorMenus

// Built once, on the first call. The order is part of the contract: AddMenuHandlers takes the
// handler at the same index for each name.
const QStringList& EditEntry::MenuHandlerNames() {
    static const QStringList names = {
        "FileSave",
        "FileDeployEntry",
        "FileClose",
        "EditUndo",
        "EditRedo",
        "FileSaveAs",
        "PanelsHide",
        "PanelsShow",
        "MarkdownHeadingH1",
        "MarkdownHeadingH2",
        "MarkdownHeadingH3",
        "MarkdownHeadingH4",
        "MarkdownHeadingH5",
        "MarkdownHeadingH6",
        "MarkdownStrong",
        "MarkdownUnorderedList",
        "MarkdownOrderedList",
        "MarkdownCode",
        "MarkdownEscape",
        "MarkdownUnescape",
        "MarkdownBlockquote",
        "MarkdownLink",
        "MarkdownImage",
        "MarkdownCapture",
        "FileMetadata",
        "FileCalendar",
        "FileStatusDraft",
        "FileStatusFuture",
        "FileStatusPublish",
        "FileEditEntry",
        "MarkdownChangeViewer",
        "FileSaveEditorSetting",
        "MarkdownStrikethrough",
        "MarkdownInlineCode",
        "MarkdownComment",
        "EditFind",
        "EditFindNext",
        "FileViewPage",
        "FilePreview",
        "FilePreviewInBrowser",
        "PanelsShowBody",
        "PanelsShowExtended",
        "PanelsShowBodyExtended",
        "PanelsToggleBodyExtended",
        "FilePageSetup",
        "FilePrint",
        "MarkdownURLEncode",
        "MarkdownLowercase",
        "MarkdownUppercase",
        "MarkdownTitlecase",
        "MarkdownHTMLEncode",
        "MarkdownSelectColor",
        "MarkdownTableEditor",
        "EditPasteAsTable",
    };
    return names;
}

void EditEntry::AddMenuHandlers() {
    // App names both a class and a function, so the keyword class is needed to name the type.
    class App* app = App();
    if (!app)
        return;
    using Handler = bool (EditEntry::*)();
    // Must run in step with MenuHandlerNames: "EditUndo" has index 3 there and _EditUndo_Action
    // has index 3 here. A name put in at one place but not at the same place in the other list
    // would shift the commands after it to the wrong handlers.
    static const Handler handlers[] = {
        &EditEntry::_FileSave_Action,
        &EditEntry::_FileDeployEntry_Action,
        &EditEntry::_FileClose_Action,
        &EditEntry::_EditUndo_Action,
        &EditEntry::_EditRedo_Action,
        &EditEntry::_FileSaveAs_Action,
        &EditEntry::_PanelsHide_Action,
        &EditEntry::_PanelsShow_Action,
        &EditEntry::_MarkdownHeadingH1_Action,
        &EditEntry::_MarkdownHeadingH2_Action,
        &EditEntry::_MarkdownHeadingH3_Action,
        &EditEntry::_MarkdownHeadingH4_Action,
        &EditEntry::_MarkdownHeadingH5_Action,
        &EditEntry::_MarkdownHeadingH6_Action,
        &EditEntry::_MarkdownStrong_Action,
        &EditEntry::_MarkdownUnorderedList_Action,
        &EditEntry::_MarkdownOrderedList_Action,
        &EditEntry::_MarkdownCode_Action,
        &EditEntry::_MarkdownEscape_Action,
        &EditEntry::_MarkdownUnescape_Action,
        &EditEntry::_MarkdownBlockquote_Action,
        &EditEntry::_MarkdownLink_Action,
        &EditEntry::_MarkdownImage_Action,
        &EditEntry::_MarkdownCapture_Action,
        &EditEntry::_FileMetadata_Action,
        &EditEntry::_FileCalendar_Action,
        &EditEntry::_FileStatusDraft_Action,
        &EditEntry::_FileStatusFuture_Action,
        &EditEntry::_FileStatusPublish_Action,
        &EditEntry::_FileEditEntry_Action,
        &EditEntry::_MarkdownChangeViewer_Action,
        &EditEntry::_FileSaveEditorSetting_Action,
        &EditEntry::_MarkdownStrikethrough_Action,
        &EditEntry::_MarkdownInlineCode_Action,
        &EditEntry::_MarkdownComment_Action,
        &EditEntry::_EditFind_Action,
        &EditEntry::_EditFindNext_Action,
        &EditEntry::_FileViewPage_Action,
        &EditEntry::_FilePreview_Action,
        &EditEntry::_FilePreviewInBrowser_Action,
        &EditEntry::_PanelsShowBody_Action,
        &EditEntry::_PanelsShowExtended_Action,
        &EditEntry::_PanelsShowBodyExtended_Action,
        &EditEntry::_PanelsToggleBodyExtended_Action,
        &EditEntry::_FilePageSetup_Action,
        &EditEntry::_FilePrint_Action,
        &EditEntry::_MarkdownURLEncode_Action,
        &EditEntry::_MarkdownLowercase_Action,
        &EditEntry::_MarkdownUppercase_Action,
        &EditEntry::_MarkdownTitlecase_Action,
        &EditEntry::_MarkdownHTMLEncode_Action,
        &EditEntry::_MarkdownSelectColor_Action,
        &EditEntry::_MarkdownTableEditor_Action,
        &EditEntry::_EditPasteAsTable_Action,
    };
    // Checks this table's length at compile time, but not the names, which are a run-time list.
    // The loop below counts by the names, so a new command needs an entry in both lists and a
    // higher number here.
    static_assert(std::size(handlers) == 54);
    const QStringList& names = MenuHandlerNames();
    for (int i = 0; i < names.size(); ++i) {
        // The member pointer is copied into the callback, which calls it on this editor when the
        // command is chosen.
        const Handler handler = handlers[i];
        app->AddMenuHandler(this, names.at(i),
                            std::function<bool()>([this, handler] { return (this->*handler)(); }));
    }

    // The web views answer the standard editing commands while they have the
    // keyboard focus; anywhere else the commands go on to the focused control.
    const struct {
        // NoWebAction is used as a mark for EditClear, which runs a delete script in the page
        // instead of triggering a page action.
        const char* Name;
        QWebEnginePage::WebAction Action;
    } webCommands[] = {{"EditCopy", QWebEnginePage::Copy},
                       {"EditCut", QWebEnginePage::Cut},
                       {"EditPaste", QWebEnginePage::Paste},
                       {"EditClear", QWebEnginePage::NoWebAction},
                       {"EditSelectAll", QWebEnginePage::SelectAll}};
    for (const auto& command : webCommands) {
        const QWebEnginePage::WebAction action = command.Action;
        app->AddMenuHandler(
            this, QString::fromLatin1(command.Name), std::function<bool()>([this, action] {
                // The focus is looked up when the command runs, not when it is registered, so one
                // callback serves wherever the focus then is.
                QWidget* focus = QApplication::focusWidget();
                for (QWebEngineView* view : {mHTMLViewerArea}) {
                    // The focus may sit on a child widget inside the view rather than on the view
                    // itself, so descendants count as the view. A view that does not exist is
                    // passed over.
                    if (!view || !focus || (focus != view && !view->isAncestorOf(focus)))
                        continue;
                    if (action == QWebEnginePage::NoWebAction)
                        view->page()->runJavaScript(
                            QStringLiteral("document.execCommand('delete')"));
                    else
                        view->triggerPageAction(action);
                    return true;
                }
                // False leaves the command to the focused control, so copy and paste in the text
                // areas keep working.
                return false;
            }));
    }
}

void EditEntry::Event_EnableMenuItems() {
    EditorMenus::State s;
    // SetIcons computed this flag, so the Deploy item agrees with the last toolbar refresh.
    s.Uploadable = Uploadable;
    s.WindowVisible = isVisible();
    s.ToolBarVisible = ToolBarVisible;
    s.EntryStatus = EntryStatus;
    s.EntryJSON = EntryJSON;
    s.APISettings = APISettings;
    s.BlogID = BlogID;
    s.EditorUpperCol = EditorUpperCol;
    if (TextAreaInFocus) {
        const QTextCursor cursor = TextAreaInFocus->textCursor();
        // Start and end are in text order whichever way the selection was made: dragging back from
        // 9 to 4 still gives 5, not -5. With no recorded area the length keeps the default of
        // State.
        s.SelectionLength = cursor.selectionEnd() - cursor.selectionStart();
    }
    s.Shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    EditorMenus::Enable(s);
}

bool EditEntry::_FileClose_Action() {
    // The result of close() is dropped, so the command counts as handled even when the window
    // stays open.
    close(); // the close prompts run first
    return true;
}
