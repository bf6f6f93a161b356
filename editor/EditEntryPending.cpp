#include "editor/EditEntry.h"

// Commands of the editor whose work is not part of the program yet. Each says
// it did not handle the command, so the choice goes on to the application and
// the standard editing commands of the focused control. Whoever builds one of
// them moves it out of this file.

bool EditEntry::Event_CancelClose() {
    return false;
}

#define VORN_NOT_YET_HANDLED(name)                                                                 \
    bool EditEntry::name() {                                                                       \
        return false;                                                                              \
    }

VORN_NOT_YET_HANDLED(_FileSave_Action)
VORN_NOT_YET_HANDLED(_FileDeployEntry_Action)
VORN_NOT_YET_HANDLED(_EditUndo_Action)
VORN_NOT_YET_HANDLED(_EditRedo_Action)
VORN_NOT_YET_HANDLED(_FileSaveAs_Action)
VORN_NOT_YET_HANDLED(_MarkdownHeadingH1_Action)
VORN_NOT_YET_HANDLED(_MarkdownHeadingH2_Action)
VORN_NOT_YET_HANDLED(_MarkdownHeadingH3_Action)
VORN_NOT_YET_HANDLED(_MarkdownHeadingH4_Action)
VORN_NOT_YET_HANDLED(_MarkdownHeadingH5_Action)
VORN_NOT_YET_HANDLED(_MarkdownHeadingH6_Action)
VORN_NOT_YET_HANDLED(_MarkdownStrong_Action)
VORN_NOT_YET_HANDLED(_MarkdownUnorderedList_Action)
VORN_NOT_YET_HANDLED(_MarkdownOrderedList_Action)
VORN_NOT_YET_HANDLED(_MarkdownCode_Action)
VORN_NOT_YET_HANDLED(_MarkdownEscape_Action)
VORN_NOT_YET_HANDLED(_MarkdownUnescape_Action)
VORN_NOT_YET_HANDLED(_MarkdownBlockquote_Action)
VORN_NOT_YET_HANDLED(_MarkdownLink_Action)
VORN_NOT_YET_HANDLED(_MarkdownImage_Action)
VORN_NOT_YET_HANDLED(_MarkdownCapture_Action)
VORN_NOT_YET_HANDLED(_FileMetadata_Action)
VORN_NOT_YET_HANDLED(_FileCalendar_Action)
VORN_NOT_YET_HANDLED(_FileStatusDraft_Action)
VORN_NOT_YET_HANDLED(_FileStatusFuture_Action)
VORN_NOT_YET_HANDLED(_FileStatusPublish_Action)
VORN_NOT_YET_HANDLED(_FileEditEntry_Action)
VORN_NOT_YET_HANDLED(_MarkdownChangeViewer_Action)
VORN_NOT_YET_HANDLED(_MarkdownStrikethrough_Action)
VORN_NOT_YET_HANDLED(_MarkdownInlineCode_Action)
VORN_NOT_YET_HANDLED(_MarkdownComment_Action)
VORN_NOT_YET_HANDLED(_EditFind_Action)
VORN_NOT_YET_HANDLED(_EditFindNext_Action)
VORN_NOT_YET_HANDLED(_FileViewPage_Action)
VORN_NOT_YET_HANDLED(_FilePreview_Action)
VORN_NOT_YET_HANDLED(_FilePreviewInBrowser_Action)
VORN_NOT_YET_HANDLED(_FilePageSetup_Action)
VORN_NOT_YET_HANDLED(_FilePrint_Action)
VORN_NOT_YET_HANDLED(_MarkdownURLEncode_Action)
VORN_NOT_YET_HANDLED(_MarkdownLowercase_Action)
VORN_NOT_YET_HANDLED(_MarkdownUppercase_Action)
VORN_NOT_YET_HANDLED(_MarkdownTitlecase_Action)
VORN_NOT_YET_HANDLED(_MarkdownHTMLEncode_Action)
VORN_NOT_YET_HANDLED(_MarkdownSelectColor_Action)
VORN_NOT_YET_HANDLED(_MarkdownTableEditor_Action)
VORN_NOT_YET_HANDLED(_EditPasteAsTable_Action)

#undef VORN_NOT_YET_HANDLED
