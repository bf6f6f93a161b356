/*
 * Connects an editor window to the MarkdownEditing object that does its text work. SetUpEditing
 * hands that object a set of callbacks into the window's state, creates it over the body and
 * extended areas, and wires the toolbar segments and the rows of three menu buttons to it. The
 * command handlers further down go straight to mEditing without testing it, so SetUpEditing has to
 * run before them. Some return the object's own result, the others return true whatever the call
 * did.
 */
#include "editor/EditEntry.h"

#include "app/App.h"
#include "editor/EditCommands.h"
#include "editor/EditEntryWidgets.h"
#include "editor/MarkdownEditing.h"
#include "editor/MarkdownTextArea.h"
#include "editor/PreviewRender.h"
#include "texts/Pictures.h"

#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

// The editor's Markdown editing: the text areas' events, the toolbar's
// Markdown controls and the editing commands of the menus all go to the
// editing object, which keeps the two undo histories.

void EditEntry::SetUpEditing() {
    // The callbacks capture this and read the members when they are called, so a later change of
    // BlogID or APISettings is seen without setting the hooks again.
    MarkdownEditing::WindowHooks hooks;
    hooks.ClearReload = [this] { InReload = false; };
    hooks.AfterTextChange = [this] {
        if (ViewerMode.compare(QLatin1String("HTML"), Qt::CaseInsensitive) != 0) {
            // The page stays on screen while the next one renders; the render
            // starts once the keys queued now are in.
            InReload = true;
            // Starting a running timer restarts it, so several changes in a row before the event
            // loop turns lead to one timeout.
            mReloadTimer->setSingleShot(true);
            mReloadTimer->start(0);
        }
        // The change mark and the save picture are due in HTML mode too, where no render is
        // started.
        MarkChanged();
        mSaveControls->SetIcon(0, SaveIconOff());
    };
    hooks.SetPreview = [this] { SetPreview(); };
    // TextAreaInFocus is also what FocusedTextArea() and the selection count for the menus read,
    // so it is brought up to date before the focus leaves the text.
    hooks.BeforeFocusPreview = [this] {
        TextAreaInFocus = mEditing->FocusedTextArea();
        EditField = mEditing->EditField();
        LastPreviewText.clear();
        InPreview = false;
    };
    hooks.ScrollPreview = [this](EditCommands::PreviewScroll scroll) {
        if (scroll == EditCommands::PreviewScroll::None)
            return;
        // In HTML mode the source area's own scroll bar is moved; in the other modes the page
        // scrolls itself by script, which needs the web views to exist.
        const bool bottom = scroll == EditCommands::PreviewScroll::Bottom;
        if (ViewerMode.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0) {
            mHTMLArea->verticalScrollBar()->setValue(
                bottom ? mHTMLArea->verticalScrollBar()->maximum() : 0);
            return;
        }
        if (!HasWebViews())
            return;
        HTMLViewerArea()->page()->runJavaScript(PreviewRender::ScrollScript(bottom));
    };
    hooks.LastPreviewTime = [this] { return qint32(LastPreviewTime); };
    hooks.SetLastPreviewTime = [this](qint32 seconds) { LastPreviewTime = seconds; };
    hooks.ShowProgressWheel = [this](bool shown) {
        // repaint() draws at once, so the wheel's change shows even if the caller keeps the event
        // loop busy afterwards.
        mDeployProgressWheel->setVisible(shown);
        mDeployProgressWheel->repaint();
    };
    hooks.BlogID = [this] { return BlogID; };
    hooks.OGImageCF = [this] { return OGImageCF; };
    // No settings object gives nullopt, while an object without an Endpoint gives an empty string,
    // so the caller can tell the two apart.
    hooks.Endpoint = [this]() -> std::optional<QString> {
        if (!APISettings.isObject())
            return std::nullopt;
        return APISettings.toObject().value(QStringLiteral("Endpoint")).toString();
    };
    // The casts are not checked at run time: both members must really point to MarkdownTextArea
    // objects.
    mEditing = new MarkdownEditing(this, static_cast<MarkdownTextArea*>(mBodyArea),
                                   static_cast<MarkdownTextArea*>(mMoreArea), hooks);
    // Until a focus change is recorded, commands that ask for the focused area get the body.
    TextAreaInFocus = mBodyArea;

    connect(mActionsControls, &EditorSegments::Action, this,
            [this](int index) { mEditing->ActionsControls_Action(index); });

    // The rows of the three menu buttons; row 0 is the title. A chosen row
    // runs its command and the group goes back to rest.
    struct Rows {
        EditorMenuButton* Button;
        EditorLine* Line;
        EditorSegments* Off;
        QStringList Texts;
        void (MarkdownEditing::*Run)(int);
    };
    // A row's position in Texts is the number its command receives: choosing "<H2>" calls
    // HeadingBevelButton_Action(2), and "1. " calls ListBevelButton_Action(4). Moving a text
    // therefore changes what it does, and the order must match what the command expects.
    const QList<Rows> menus = {
        {mHeadingBevelButton,
         mHeadingLine,
         mHeadingOffButton,
         {AppTexts::kMenuHeading(), QStringLiteral("<H1>"), QStringLiteral("<H2>"),
          QStringLiteral("<H3>"), QStringLiteral("<H4>"), QStringLiteral("<H5>"),
          QStringLiteral("<H6>")},
         &MarkdownEditing::HeadingBevelButton_Action},
        {mListBevelButton,
         mListLine,
         mListOffButton,
         {AppTexts::kMenuList(), QStringLiteral("* "), QStringLiteral("- "), QStringLiteral("+ "),
          QStringLiteral("1. ")},
         &MarkdownEditing::ListBevelButton_Action},
        {mOtherListBevelButton,
         mOtherListLine,
         mOtherListOffButton,
         {AppTexts::kMenuOther(), AppTexts::kMenuStrikethrough(), AppTexts::kInlineCode(),
          AppTexts::kMenuComment()},
         &MarkdownEditing::OtherListBevelButton_Action}};
    for (const Rows& rows : menus) {
        for (int row = 0; row < rows.Texts.size(); ++row) {
            QAction* action = rows.Button->RowMenu()->addAction(rows.Texts.at(row));
            // rows is captured by value because the menus list is gone once SetUpEditing returns,
            // long before a row is chosen. Row 0 is connected like the others and runs its command
            // with 0.
            connect(action, &QAction::triggered, this, [this, rows, row] {
                (mEditing->*rows.Run)(row);
                rows.Button->hide();
                rows.Line->hide();
                rows.Off->show();
            });
        }
    }
}

bool EditEntry::_EditUndo_Action() {
    return mEditing->_EditUndo_Action();
}
bool EditEntry::_EditRedo_Action() {
    return mEditing->_EditRedo_Action();
}

// Defines a handler that makes one call and returns true, so the command counts as handled even if
// the call changed nothing. Commas inside the call's parentheses do not split the macro argument,
// which is why a two-part MarkdownSelection can be passed as it is.
#define VORN_EDITING_COMMAND(name, call)                                                           \
    bool EditEntry::name() {                                                                       \
        mEditing->call;                                                                            \
        return true;                                                                               \
    }

// The function names must match the entries of the handler table in AddMenuHandlers. Escape and
// unescape share TextEscape and differ in its flag, and the four conversions share
// ConvertSelection and differ in the function passed.
VORN_EDITING_COMMAND(_MarkdownHeadingH1_Action, InsertHeading(1))
VORN_EDITING_COMMAND(_MarkdownHeadingH2_Action, InsertHeading(2))
VORN_EDITING_COMMAND(_MarkdownHeadingH3_Action, InsertHeading(3))
VORN_EDITING_COMMAND(_MarkdownHeadingH4_Action, InsertHeading(4))
VORN_EDITING_COMMAND(_MarkdownHeadingH5_Action, InsertHeading(5))
VORN_EDITING_COMMAND(_MarkdownHeadingH6_Action, InsertHeading(6))
VORN_EDITING_COMMAND(_MarkdownStrong_Action, MarkdownSelection(QStringLiteral("__")))
VORN_EDITING_COMMAND(_MarkdownUnorderedList_Action, InsertList(QStringLiteral("* ")))
VORN_EDITING_COMMAND(_MarkdownOrderedList_Action, InsertList(QStringLiteral("1. ")))
VORN_EDITING_COMMAND(_MarkdownCode_Action, InsertCode())
VORN_EDITING_COMMAND(_MarkdownEscape_Action, TextEscape(true))
VORN_EDITING_COMMAND(_MarkdownUnescape_Action, TextEscape(false))
VORN_EDITING_COMMAND(_MarkdownBlockquote_Action, InsertBlockQuote())
VORN_EDITING_COMMAND(_MarkdownStrikethrough_Action,
                     MarkdownSelection(QStringLiteral("<del>"), QStringLiteral("</del>")))
VORN_EDITING_COMMAND(_MarkdownInlineCode_Action, MarkdownSelection(QStringLiteral("`")))
VORN_EDITING_COMMAND(_MarkdownComment_Action,
                     MarkdownSelection(QStringLiteral("<!--"), QStringLiteral("-->")))
VORN_EDITING_COMMAND(_MarkdownLink_Action, InsertLink())
VORN_EDITING_COMMAND(_MarkdownImage_Action, InsertImage())
VORN_EDITING_COMMAND(_MarkdownCapture_Action, InsertCapture())
VORN_EDITING_COMMAND(_MarkdownURLEncode_Action, ConvertSelection(EditCommands::URLEncode))
VORN_EDITING_COMMAND(_MarkdownLowercase_Action, ConvertSelection(EditCommands::Lowercase))
VORN_EDITING_COMMAND(_MarkdownUppercase_Action, ConvertSelection(EditCommands::Uppercase))
VORN_EDITING_COMMAND(_MarkdownTitlecase_Action, ConvertSelection(EditCommands::Titlecase))

#undef VORN_EDITING_COMMAND

bool EditEntry::_MarkdownHTMLEncode_Action() {
    // From here on the handlers return the editing object's own result instead of a fixed true, so
    // it decides whether the command counts as handled.
    return mEditing->_MarkdownHTMLEncode_Action();
}
bool EditEntry::_MarkdownSelectColor_Action() {
    return mEditing->_MarkdownSelectColor_Action();
}
bool EditEntry::_MarkdownTableEditor_Action() {
    return mEditing->_MarkdownTableEditor_Action();
}
bool EditEntry::_EditPasteAsTable_Action() {
    return mEditing->_EditPasteAsTable_Action();
}
bool EditEntry::_EditFind_Action() {
    return mEditing->_EditFind_Action();
}
bool EditEntry::_EditFindNext_Action() {
    return mEditing->_EditFindNext_Action();
}
bool EditEntry::_FilePageSetup_Action() {
    return mEditing->_FilePageSetup_Action();
}
bool EditEntry::_FilePrint_Action() {
    return mEditing->_FilePrint_Action();
}
