/*
 * Checks the settings window as it is built and used: names, captions, defaults and places of its
 * controls, the rows of its menus, what its fields accept, its timers and the life of the single
 * window. The fixture closes and deletes a leftover window around each of its tests, so
 * Preferences::Instance() hands out a new one in its starting state. Expected values stand in
 * tables that a loop compares with the live controls, so a changed caption, default or position
 * needs its row changed too. Where keys are typed, the control's panel is brought to the front
 * first. The drop box is tested apart from the window with hand-made drag events, and the last
 * test rebuilds the window in two languages and then restores the default locale.
 */
#include "preferences/Preferences.h"
#include "tests/support/Waits.h"

#include "platform/AppPaths.h"
#include "settings/AppSettings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Closes the settings window of the previous test, so each test starts with a
// freshly created one.
class PreferencesLayout : public ::testing::Test {
protected:
    // Closing before as well as after covers a window left by code outside this fixture, and
    // leaves none behind for whatever runs next.
    void SetUp() override { CloseWindow(); }
    void TearDown() override { CloseWindow(); }

    static void CloseWindow() {
        // Existing() is used because Instance() would create a window just to close it. The
        // pointer is kept in a local, since Existing() returns null as soon as the window is
        // closed.
        if (Preferences* window = Preferences::Existing()) {
            window->close();
            // A closed window is otherwise released only once the event loop runs. Deleting it
            // here keeps the old one from living beside the next test's window; Qt drops a
            // deferred delete still pending for a destroyed object.
            delete window;
        }
    }
};

// The panel (0 to 7) a control lies on, or -1 when it lies on the window.
int PanelOf(Preferences* window, QWidget* control) {
    // Climbs from the control until it meets a direct child of the stack, which is a panel's page,
    // so a control nested in a group box or a tab is still found. The toolbar and the stack itself
    // never pass such a page and give -1.
    QStackedWidget* stack = window->PreferencesPanel();
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (w->parentWidget() == stack) {
            return stack->indexOf(w);
        }
    }
    return -1;
}

// What a control shows: a caption, a field's text or a menu's chosen row.
QString TextOf(QWidget* control) {
    // The kinds are tried in turn and the first match answers. Check boxes and radio buttons are
    // caught by the QAbstractButton case. A widget of another kind, such as a table or a progress
    // bar, gives an empty string.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    if (auto* field = qobject_cast<QLineEdit*>(control)) {
        return field->text();
    }
    // For an editable menu this is the text in its edit field, which need not be one of its rows.
    if (auto* menu = qobject_cast<QComboBox*>(control)) {
        return menu->currentText();
    }
    if (auto* box = qobject_cast<QGroupBox*>(control)) {
        return box->title();
    }
    return QString();
}

// The control's rectangle in the content area's coordinates. Mapping through the parents lets a
// control inside a group box be compared on the same origin as one placed directly on a panel.
QRect ContentRect(Preferences* window, QWidget* control) {
    return QRect(control->mapTo(window->ContentArea(), QPoint(0, 0)), control->size());
}

// kNoCheck leaves the checked state untested, for controls that have none; kOn and kOff are
// compared with isChecked().
enum Check { kNoCheck, kOn, kOff };
// The values are bits, so kHidden | kDisabled is 3 and both can be tested for. kShown is 0, the
// absence of both.
enum State { kShown = 0, kDisabled = 1, kHidden = 2 };

// One line of the table of expected controls. The name is the object name the control must carry,
// and members of a control array share one name.
struct ControlRow {
    QWidget* control;
    const char* name;
    int panel;
    QString text;
    Check check;
    int state; // kShown, or kDisabled / kHidden combined
    // The placeholder text. Left empty it means the placeholder is not checked, not that the field
    // must have none.
    QString cue = QString();
};

TEST_F(PreferencesLayout, EveryControlHasItsNamePanelCaptionAndDefault) {
    Preferences* w = Preferences::Instance();
    // A null string equals an empty one in Qt, so this stands both for an empty field and for a
    // control TextOf knows no text of.
    const QString none;
    const QVector<ControlRow> rows = {
        // The window
        {w->AppPreferencesToolbar(), "AppPreferencesToolbar", -1, none, kNoCheck, kShown},
        {w->PreferencesPanel(), "PreferencesPanel", -1, none, kNoCheck, kShown},
        // General
        {w->GroupBox1(), "GroupBox1", 0, none, kNoCheck, kShown},
        {w->EndpointField(), "EndpointField", 0, none, kNoCheck, kShown},
        {w->UserNameField(), "UserNameField", 0, none, kNoCheck, kShown},
        {w->PasswordField(), "PasswordField", 0, none, kNoCheck, kShown},
        {w->APIVersionField(), "APIVersionField", 0, "v2", kNoCheck, kShown},
        {w->APIVersionLabel(), "APIVersionLabel", 0, "API Version :", kNoCheck, kShown},
        {w->PasswordLabel(), "PasswordLabel", 0, "Password :", kNoCheck, kShown},
        {w->EndpointLabel(), "EndpointLabel", 0, "Endpoint :", kNoCheck, kShown},
        {w->UserNameLabel(), "UserNameLabel", 0, "Username :", kNoCheck, kShown},
        {w->AdminScripttLabel(), "AdminScripttLabel", 0, "Admin Screen :", kNoCheck, kShown},
        {w->AdminCGIField(), "AdminCGIField", 0, none, kNoCheck, kShown},
        {w->AuthenticationButton(), "AuthenticationButton", 0, "Authentication", kNoCheck, kShown},
        {w->AuthProgressBar(), "AuthProgressBar", 0, none, kNoCheck, kHidden},
        // Blogs
        {w->GroupBox2(), "GroupBox2", 1, none, kNoCheck, kShown},
        {w->BlogIDField(), "BlogIDField", 1, "1", kNoCheck, kShown, "1"},
        {w->CGIPathLabel1(), "CGIPathLabel1", 1, "BlogID :", kNoCheck, kShown},
        {w->BlogNameMenu(), "BlogNameMenu", 1, none, kNoCheck, kShown},
        {w->BlogsLabel(), "BlogsLabel", 1, "Blogs :", kNoCheck, kShown},
        {w->ListBlogsButton(), "ListBlogsButton", 1, "Load Blogs", kNoCheck, kShown},
        {w->OGImageLabel(), "OGImageLabel", 1, "og:image :", kNoCheck, kShown},
        {w->OgImageCFField(), "OgImageCFField", 1, none, kNoCheck, kShown,
         "Entry's Field Basename"},
        {w->BlogsProgressWheel(), "BlogsProgressWheel", 1, none, kNoCheck, kHidden | kDisabled},
        {w->BlogsProgressBar(), "BlogsProgressBar", 1, none, kNoCheck, kHidden},
        // Paths
        {w->GroupBox3(), "GroupBox3", 2, none, kNoCheck, kShown},
        {w->Pathsbox(), "Pathsbox", 2, none, kNoCheck, kShown},
        {w->EditButton(), "EditButton", 2, QString::fromUtf8("\U0001F4DD"), kNoCheck, kDisabled},
        {w->AddButton(), "AddButton", 2, "+", kNoCheck, kShown},
        {w->DeleteButton(), "DeleteButton", 2, "-", kNoCheck, kDisabled},
        // Images
        {w->GroupBox4(), "GroupBox4", 3, none, kNoCheck, kShown},
        {w->ExtensionsField(), "ExtensionsField", 3, "jpg,jpeg,gif,png,bmp,tiff,psd", kNoCheck,
         kShown},
        {w->ConvertFromField(), "ConvertFromField", 3, none, kNoCheck, kShown, "psd,bmp,tiff"},
        {w->ExtensionsLabel(), "ExtensionsLabel", 3, "Extensions :", kNoCheck, kShown},
        {w->ConvertFromLabel(), "ConvertFromLabel", 3, "Convert from :", kNoCheck, kShown},
        {w->ConvertToLabel(), "ConvertToLabel", 3, "Convert to :", kNoCheck, kShown},
        {w->ReductionLabel(), "ReductionLabel", 3, "Reduction :", kNoCheck, kShown},
        {w->ReductionCB(), "ReductionCB", 3, "Automatically reduced if over", kOff, kShown},
        {w->ThumbnailLabel(), "ThumbnailLabel", 3, "Thumbnail :", kNoCheck, kShown},
        {w->ThumbnailCB(), "ThumbnailCB", 3, "Auto create thumbnail if over", kOff, kShown},
        {w->ReductionSizeField(), "ReductionSizeField", 3, none, kNoCheck, kShown, "500"},
        {w->ThumbnailSizeField(), "ThumbnailSizeField", 3, none, kNoCheck, kShown, "200"},
        {w->ThumbnailPxLabel(), "ThumbnailPxLabel", 3, "px", kNoCheck, kShown},
        {w->ReductionPxLabel(), "ReductionPxLabel", 3, "px", kNoCheck, kShown},
        {w->ThumbnailRB(0), "ThumbnailRB", 3, "Width", kOn, kShown},
        {w->ThumbnailRB(1), "ThumbnailRB", 3, "Height", kOff, kShown},
        {w->ThumbnailRB(2), "ThumbnailRB", 3, "Auto", kOff, kShown},
        {w->ThumbDimensionLabel(), "ThumbDimensionLabel", 3, "(Dimension)", kNoCheck, kShown},
        {w->Separator1(), "Separator1", 3, none, kNoCheck, kDisabled},
        {w->Separator2(), "Separator2", 3, none, kNoCheck, kDisabled},
        {w->ConvertToMenu(), "ConvertToMenu", 3, "png", kNoCheck, kShown},
        {w->DimensionLabel(), "DimensionLabel", 3, "(Dimension)", kNoCheck, kShown},
        {w->ReductionRB(0), "ReductionRB", 3, "Width", kOn, kShown},
        {w->ReductionRB(1), "ReductionRB", 3, "Height", kOff, kShown},
        {w->ReductionRB(2), "ReductionRB", 3, "Auto", kOff, kShown},
        {w->GroupBox5(), "GroupBox5", 3, none, kNoCheck, kHidden},
        {w->GroupBox6(), "GroupBox6", 3, none, kNoCheck, kHidden},
        {w->ThumbnailSquareCB(), "ThumbnailSquareCB", 3, "Convert to square", kOff, kShown},
        // Upload
        {w->DropBoxRectangle(), "DropBoxRectangle", 4, none, kNoCheck, kShown},
        {w->DropLabel(), "DropLabel", 4, "Drop file(s) here", kNoCheck, kShown},
        {w->UploadProgressWheel(), "UploadProgressWheel", 4, none, kNoCheck, kHidden | kDisabled},
        {w->UploadProgress(), "UploadProgress", 4, none, kNoCheck, kHidden},
        {w->UploadStatusLabel(), "UploadStatusLabel", 4, "Uploading...", kNoCheck, kHidden},
        {w->autoRenameIfExistsCB(), "autoRenameIfExistsCB", 4, "Auto Rename If Exists", kOn,
         kShown},
        {w->normalizeOrientationCB(), "normalizeOrientationCB", 4, "Normalize Orientation", kOn,
         kShown},
        // Capture
        {w->GroupBox7(), "GroupBox7", 5, none, kNoCheck, kShown},
        {w->CaptureStatusLabel(), "CaptureStatusLabel", 5, "Uploading...", kNoCheck, kHidden},
        {w->CaptureFormatLabel(), "CaptureFormatLabel", 5, "Format :", kNoCheck, kShown},
        {w->FormatMenu(), "FormatMenu", 5, "png", kNoCheck, kShown},
        {w->CaptureModeLabel(), "CaptureModeLabel", 5, "Mode :", kNoCheck, kShown},
        {w->CaptureModeRB(0), "CaptureModeRB", 5, "Selection", kOn, kShown},
        {w->CaptureModeRB(1), "CaptureModeRB", 5, "Object", kOff, kShown},
        {w->CaptureModeRB(2), "CaptureModeRB", 5, "Full Screen", kOff, kShown},
        {w->CaptureBasenameLabel(), "CaptureBasenameLabel", 5, "File Name :", kNoCheck, kShown},
        {w->CaptureBasenameField(), "CaptureBasenameField", 5, "screen", kNoCheck, kShown},
        {w->CaptureAddTSCB(), "CaptureAddTSCB", 5, "Add Timestamp", kOn, kShown},
        {w->CaptureButton(), "CaptureButton", 5, none, kNoCheck, kShown},
        {w->CaptureHideMeCB(), "CaptureHideMeCB", 5, "Hide Me", kOn, kShown},
        {w->CaptureResizeCB(), "CaptureResizeCB", 5, "Resize to 50% scale", kOff, kShown},
        {w->CaptureWithDontShadowCB(), "CaptureWithDontShadowCB", 5,
         "Don't capture the window's shadow", kOn, kDisabled},
        {w->CautureProgress(), "CautureProgress", 5, none, kNoCheck, kHidden},
        // PDF
        {w->GroupBox8(), "GroupBox8", 6, none, kNoCheck, kShown},
        {w->PDFConvertToLabel(), "PDFConvertToLabel", 6, "Image Format :", kNoCheck, kShown},
        {w->PDFThumbnailLabel(), "PDFThumbnailLabel", 6, "Thumbnail :", kNoCheck, kShown},
        {w->PDFThumbnailCB(), "PDFThumbnailCB", 6, "Create thumbnail", kOff, kShown},
        {w->PDFThumbnailSizeField(), "PDFThumbnailSizeField", 6, none, kNoCheck, kShown, "200"},
        {w->PDFThumbnailPxLabel(), "PDFThumbnailPxLabel", 6, "px", kNoCheck, kShown},
        {w->PDFThumbnailRB(0), "PDFThumbnailRB", 6, "Width", kOn, kShown},
        {w->PDFThumbnailRB(1), "PDFThumbnailRB", 6, "Height", kOff, kShown},
        {w->PDFThumbnailRB(2), "PDFThumbnailRB", 6, "Auto", kOff, kShown},
        {w->PDFThumbDimensionLabel(), "PDFThumbDimensionLabel", 6, "(Dimension)", kNoCheck, kShown},
        {w->PDFConvertToMenu(), "PDFConvertToMenu", 6, "png", kNoCheck, kShown},
        {w->GroupBox9(), "GroupBox9", 6, none, kNoCheck, kHidden},
        {w->PDFSizeThumbnailLabel(), "PDFSizeThumbnailLabel", 6, "Size :", kNoCheck, kShown},
        {w->PDFThumbnailSquareCB(), "PDFThumbnailSquareCB", 6, "Convert to square", kOff, kShown},
        // Entry
        {w->EditorPanel(), "EditorPanel", 7, none, kNoCheck, kShown},
        {w->UploadWithEntryLabel(), "UploadWithEntryLabel", 7, "Upload :", kNoCheck, kShown},
        {w->UploadWithEntryCB(), "UploadWithEntryCB", 7,
         "Create an entry when files are dragged with the Shift key", kOn, kShown},
        {w->EntryButton(), "EntryButton", 7, none, kNoCheck, kShown},
        {w->DeployTextFormatRB(0), "DeployTextFormatRB", 7, "Markdown", kOn, kShown},
        {w->DeployTextFormatRB(1), "DeployTextFormatRB", 7, "HTML", kOff, kShown},
        {w->FileFormatLabel1(), "FileFormatLabel1", 7, "Post Format :", kNoCheck, kShown},
        {w->FormatLabel1(), "FormatLabel1", 7, "Default Status :", kNoCheck, kShown},
        {w->DefaultStatusMenu(), "DefaultStatusMenu", 7, "Draft", kNoCheck, kShown},
        {w->FileFormatLabel(), "FileFormatLabel", 7, "File Format :", kNoCheck, kShown},
        {w->SaveFileExtensionMenu(), "SaveFileExtensionMenu", 7, ".json", kNoCheck, kShown},
        {w->FontMenu(), "FontMenu", 7, "Default", kNoCheck, kShown},
        {w->FontLabel(), "FontLabel", 7, "Font :", kNoCheck, kShown},
        {w->FontBox(), "FontBox", 7, "Default", kNoCheck, kShown},
        {w->NewEntry(), "NewEntry", 7, "New Entry :", kNoCheck, kShown},
        {w->NewEntryCB(), "NewEntryCB", 7, "Open a new window when the application starts", kOn,
         kShown},
        {w->FormatLabel(), "FormatLabel", 7, "Input Style :", kNoCheck, kHidden | kDisabled},
        {w->TextFormatMenu(), "TextFormatMenu", 7, "Markdown", kNoCheck, kHidden | kDisabled},
        {w->EmptyElementSuffixMenu(), "EmptyElementSuffixMenu", 7, "XHTML", kNoCheck, kShown},
        {w->EmptyElementSuffixLabel(), "EmptyElementSuffixLabel", 7, "HTML Style :", kNoCheck,
         kShown},
        {w->ShowMetadataCB(), "ShowMetadataCB", 7, "Show on the first deploy", kOn, kShown},
        {w->MetadataLabel(), "MetadataLabel", 7, "Metadata :", kNoCheck, kShown},
        {w->MetaDataTabMenu(), "MetaDataTabMenu", 7, "Categories", kNoCheck, kShown},
        {w->FormatLabel11(), "FormatLabel11", 7, "Tab :", kNoCheck, kShown},
        {w->HTMLToMarkdownCB(), "HTMLToMarkdownCB", 7, "Convert HTML to Markdown when editing",
         kOff, kShown},
        {w->TemplateArea(), "TemplateArea", 7, none, kNoCheck, kShown},
    };

    for (const ControlRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Fatal, because the lines below use the pointer. The trace above names the row that
        // failed.
        ASSERT_NE(row.control, nullptr);
        EXPECT_EQ(row.control->objectName(), QString::fromLatin1(row.name));
        EXPECT_EQ(PanelOf(w, row.control), row.panel);
        EXPECT_EQ(TextOf(row.control), row.text);
        if (row.check != kNoCheck) {
            auto* button = qobject_cast<QAbstractButton*>(row.control);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->isChecked(), row.check == kOn);
        }
        // With a state of 3 the control must be disabled and hidden, with 2 hidden but enabled.
        // isEnabled() also turns false when a parent is disabled, so a disabled group box or page
        // would show up here.
        EXPECT_EQ(row.control->isEnabled(), !(row.state & kDisabled));
        // isHidden() is asked rather than isVisible(): a control on a panel that is not in front
        // is not visible, yet has not been hidden itself, and must count as shown.
        EXPECT_EQ(row.control->isHidden(), bool(row.state & kHidden));
        if (auto* field = qobject_cast<QLineEdit*>(row.control)) {
            if (!row.cue.isEmpty()) {
                EXPECT_EQ(field->placeholderText(), row.cue);
            }
        }
    }

    // The per-panel arrays: member i on panel i, disabled, named like the array.
    for (int i = 0; i < 8; ++i) {
        // The index serves as both member and panel number, so these arrays need exactly one
        // member for each of the eight panels, in panel order.
        SCOPED_TRACE(i);
        ASSERT_NE(w->SaveButton(i), nullptr);
        EXPECT_EQ(w->SaveButton(i)->objectName(), "SaveButton");
        EXPECT_EQ(PanelOf(w, w->SaveButton(i)), i);
        EXPECT_EQ(w->SaveButton(i)->text(), "Save");
        // Save and View start disabled in a new window; a test that clicks them has to enable them
        // first.
        EXPECT_FALSE(w->SaveButton(i)->isEnabled());
        EXPECT_FALSE(w->SaveButton(i)->isDefault());
        ASSERT_NE(w->ViewButton(i), nullptr);
        EXPECT_EQ(w->ViewButton(i)->objectName(), "ViewButton");
        EXPECT_EQ(PanelOf(w, w->ViewButton(i)), i);
        EXPECT_TRUE(w->ViewButton(i)->text().isEmpty());
        EXPECT_EQ(w->ViewButton(i)->toolTip(), "View Admin Screen");
        EXPECT_FALSE(w->ViewButton(i)->isEnabled());
    }
    // An index outside an array gives null. The three cases are one past the end of eight members,
    // one past the end of two, and a negative index.
    EXPECT_EQ(w->SaveButton(8), nullptr);
    EXPECT_EQ(w->DeployTextFormatRB(2), nullptr);
    EXPECT_EQ(w->CaptureModeRB(-1), nullptr);

    EXPECT_EQ(w->PasswordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->PreferencesPanel()->count(), 8);
    EXPECT_EQ(w->PreferencesPanel()->currentIndex(), 0);
    EXPECT_EQ(w->BlogNameMenu()->count(), 0);
    EXPECT_EQ(w->EditorPanel()->count(), 2);
    EXPECT_EQ(w->EditorPanel()->currentIndex(), 0);
    EXPECT_EQ(w->EditorPanel()->tabText(0), "Settings");
    EXPECT_EQ(w->EditorPanel()->tabText(1), "Template");
    // The parents tell which tab a control is on; PanelOf cannot, as both tabs lie on panel 7.
    EXPECT_EQ(w->TemplateArea()->parentWidget(), w->EditorPanel()->widget(1));
    EXPECT_EQ(w->UploadWithEntryCB()->parentWidget(), w->EditorPanel()->widget(0));
    // The shadow option belongs to the panel, not to the Capture group box.
    EXPECT_EQ(w->CaptureWithDontShadowCB()->parentWidget(), w->PreferencesPanel()->widget(5));
}

// The Blogs pop-up opens as a list below its field, as the desktop's pop-ups
// do, not with the chosen blog over the field under the pointer.
TEST_F(PreferencesLayout, BlogsPopupOpensBelowItsField) {
    Preferences* w = Preferences::Instance();
    // Moved towards the top left corner, so that there is room below the field for the list to
    // open.
    w->move(40, 40);
    w->show();
    w->PreferencesPanel()->setCurrentIndex(1);
    QComboBox* menu = w->BlogNameMenu();
    for (int i = 1; i <= 6; ++i)
        menu->addItem(QStringLiteral("Blog %1").arg(i));
    // A row well down the list is chosen on purpose: a pop-up that lays its chosen row over the
    // field would then start far above it and fail the check.
    menu->setCurrentIndex(4);
    menu->showPopup();
    // The view sits inside the pop-up's own top-level window, and that window's position is the
    // one to measure.
    QWidget* list = menu->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    // Both sides are global coordinates. The field's lower edge is its height mapped to the
    // screen, and two pixels of overlap are allowed.
    EXPECT_GE(list->geometry().top(), menu->mapToGlobal(QPoint(0, menu->height())).y() - 2);
    menu->hidePopup();
    menu->clear();
}

TEST_F(PreferencesLayout, UploadOptionsStartOnAndTheSettingsAgree) {
    Preferences* w = Preferences::Instance();
    // Built without loading anything, so it holds the values in force before a settings file is
    // read.
    const AppSettings defaults;
    // A check box stands for "true" when on; the settings before any file is
    // read must say what the boxes show.
    EXPECT_TRUE(w->autoRenameIfExistsCB()->isChecked());
    EXPECT_TRUE(w->normalizeOrientationCB()->isChecked());
    // The settings keep these flags as text. compare() returns 0 for equal strings, here without
    // regard to case.
    EXPECT_EQ(defaults.autoRenameIfExists.compare("true", Qt::CaseInsensitive), 0);
    EXPECT_EQ(defaults.normalizeOrientation.compare("true", Qt::CaseInsensitive), 0);
}

TEST_F(PreferencesLayout, MenusOfferTheirRowsInOrder) {
    Preferences* w = Preferences::Instance();
    auto rowsOf = [](QComboBox* menu) {
        QStringList rows;
        for (int i = 0; i < menu->count(); ++i) {
            rows << menu->itemText(i);
        }
        return rows;
    };
    // The order counts as much as the text, because the row lists are compared position by
    // position.
    const struct {
        QComboBox* menu;
        QStringList rows;
    } cases[] = {
        {w->FormatMenu(), {"png", "jpeg", "gif", "pdf"}},
        {w->ConvertToMenu(), {"png", "jpeg", "gif"}},
        {w->PDFConvertToMenu(), {"png", "jpeg"}},
        {w->DefaultStatusMenu(), {"Draft", "Publish", "Future"}},
        {w->SaveFileExtensionMenu(), {".json", ".md"}},
        {w->TextFormatMenu(), {"Markdown"}},
        {w->EmptyElementSuffixMenu(), {"XHTML", "HTML"}},
        {w->MetaDataTabMenu(), {"Excerpt", "Extended", "Keywords", "Categories"}},
        {w->FontBox(),
         {"Default", "9", "10", "11", "12", "13", "14", "16", "18", "20", "24", "36", "48", "72",
          "96", "144", "288"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu->objectName().toStdString());
        EXPECT_EQ(rowsOf(c.menu), c.rows);
    }

    // A typed font size that is not a row is the value, and no row is added
    // (typed on its panel: keys for a hidden one go to the panel shown).
    QComboBox* sizes = w->FontBox();
    w->PreferencesPanel()->setCurrentIndex(PanelOf(w, sizes));
    // Fatal, since lineEdit() is null for a menu that is not editable.
    ASSERT_TRUE(sizes->isEditable());
    // The text has to be selected first so that typing replaces it; otherwise the keys would be
    // added to "Default".
    sizes->lineEdit()->selectAll();
    QTest::keyClicks(sizes->lineEdit(), "15");
    // Return is the step where an editable combo box in Qt normally adds the typed text as a new
    // row. The count has to stay at 17: "Default" and sixteen sizes.
    QTest::keyClick(sizes->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(sizes->currentText(), "15");
    EXPECT_EQ(sizes->count(), 17);
}

TEST_F(PreferencesLayout, FontMenuListsTheFontsWhenItFirstStaysOnScreenOrOpens) {
    Preferences* w = Preferences::Instance();
    // The expected rows are read from the font database of the machine running the test, so the
    // test depends on no particular font.
    const QStringList rows = QStringList{"Default"} + QFontDatabase::families();
    // Shown on the General panel, or hidden on the Entry panel: the menu is not
    // on screen and holds only its chosen row, while its rows are known.
    EXPECT_EQ(w->FontMenuRows(), rows);
    // Hidden before the Entry panel is chosen. The other way round, the menu would be on screen
    // and its fonts could be listed too soon.
    w->hide();
    w->PreferencesPanel()->setCurrentIndex(Preferences::kPanelEntry);
    EXPECT_FALSE(w->FontsListed());
    ASSERT_EQ(w->FontMenu()->count(), 1);
    EXPECT_EQ(w->FontMenu()->currentText(), "Default");
    // The last row is taken because a menu that fell back to "Default" would then be noticed.
    const int chosen = int(rows.size()) - 1;
    // The row number refers to the full list even though the menu holds a single item. That item
    // is replaced by the chosen font, so the text changes while the count stays at 1.
    w->SetFontMenuRow(chosen);
    EXPECT_EQ(w->FontMenuRow(), chosen);
    EXPECT_EQ(w->FontMenu()->currentText(), rows.last());
    EXPECT_EQ(w->FontMenu()->count(), 1);

    // Shown and hidden at once, as at start-up: still not listed.
    w->show();
    w->hide();
    // Gives work queued by the brief show a chance to run; the fonts must still not be listed
    // after it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->FontsListed());

    // On screen: "Default", then every installed font, the choice kept.
    w->show();
    // The listing follows the show through the event loop, so it has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->FontsListed(); })) << "the fonts were never listed";
    QStringList listed;
    for (int i = 0; i < w->FontMenu()->count(); ++i)
        listed << w->FontMenu()->itemText(i);
    EXPECT_EQ(listed, rows);
    // Now that the rows are there, the number set earlier has to match the real position in the
    // menu.
    EXPECT_EQ(w->FontMenu()->currentIndex(), chosen);
    // With the rows listed, choosing one only selects it; the count stays that of the whole list.
    w->SetFontMenuRow(0);
    EXPECT_EQ(w->FontMenu()->currentText(), "Default");
    EXPECT_EQ(w->FontMenu()->count(), rows.size());
}

TEST_F(PreferencesLayout, FontMenuListsTheFontsWhenItOpens) {
    Preferences* w = Preferences::Instance();
    w->PreferencesPanel()->setCurrentIndex(Preferences::kPanelEntry);
    // Guards the point of the test: no events have run since the panel was chosen, so the fonts
    // are not listed yet and only opening the menu can be the cause.
    ASSERT_FALSE(w->FontsListed());
    w->FontMenu()->showPopup();
    // Checked straight after showPopup() without waiting, so opening the menu has to list the
    // fonts before the call returns.
    EXPECT_TRUE(w->FontsListed());
    EXPECT_EQ(w->FontMenu()->count(), w->FontMenuRows().size());
    w->FontMenu()->hidePopup();
}

TEST_F(PreferencesLayout, PathListStartsWithTheTwoRulesAndNoSelection) {
    Preferences* w = Preferences::Instance();
    QTableWidget* list = w->Pathsbox();
    // Fatal like the row count below, because the items are then reached by column and row number
    // without a null check.
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Label");
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), "Extension(s)");
    EXPECT_EQ(list->horizontalHeaderItem(2)->text(), "Path");
    ASSERT_EQ(list->rowCount(), 2);
    const QStringList expected[] = {{"Default", "*", "files/"},
                                    {"Images", "jpg,jpeg,gif,png", "images/"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(list->item(row, column)->text(), expected[row][column]);
        }
    }
    // Nothing selected agrees with the Edit and Delete buttons starting disabled in the table of
    // controls.
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    // The cells are for display; neither a double click nor a key press opens an editor in them.
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(PreferencesLayout, FieldsTakeOnlyWhatTheirMasksAllow) {
    Preferences* w = Preferences::Instance();
    // A character that is refused is dropped by itself and the rest is kept: "4a2" becomes "42",
    // and of "123456" the first four digits stay.
    const struct {
        QLineEdit* field;
        const char* typed;
        const char* kept;
    } cases[] = {
        // Blog ids are digits of any length.
        {w->BlogIDField(), "12345", "12345"},
        {w->BlogIDField(), "4a2", "42"},
        // The size fields take at most four digits.
        {w->ReductionSizeField(), "123456", "1234"},
        {w->ThumbnailSizeField(), "2x00", "200"},
        {w->PDFThumbnailSizeField(), "98765", "9876"},
        // Other fields have no mask.
        {w->CaptureBasenameField(), "shot-1", "shot-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Typed on its panel: keys for a hidden one go to the panel shown.
        w->PreferencesPanel()->setCurrentIndex(PanelOf(w, c.field));
        // Needed because some fields start with a value: the blog id starts as "1", so typing
        // 12345 after it would give "112345".
        c.field->clear();
        // Sent as key presses, as a user would type them, so each character passes the field's own
        // input handling.
        QTest::keyClicks(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.kept));
    }
}

TEST_F(PreferencesLayout, RadioArraysAreSeparateExclusiveGroups) {
    Preferences* w = Preferences::Instance();
    w->PreferencesPanel()->setCurrentIndex(Preferences::kPanelImages);
    // Clicked near the left edge, where the round mark is drawn. The widget can be wider than its
    // text, and its middle may lie outside the part that answers a click.
    QTest::mouseClick(w->ThumbnailRB(2), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(w->ThumbnailRB(2)->isChecked());
    EXPECT_FALSE(w->ThumbnailRB(0)->isChecked());
    // The reduction row, in the same group box, keeps its choice.
    EXPECT_TRUE(w->ReductionRB(0)->isChecked());
    // If the two rows shared a group, choosing a thumbnail dimension would clear this row's
    // choice, because Qt allows one checked button per exclusive group.
    EXPECT_FALSE(w->ReductionRB(2)->isChecked());

    // Starts from member 0 being on. Without a group both 0 and 1 would now be checked and the
    // count would be 2.
    w->CaptureModeRB(1)->setChecked(true);
    int selected = 0;
    for (int i = 0; i < 3; ++i) {
        selected += w->CaptureModeRB(i)->isChecked() ? 1 : 0;
    }
    EXPECT_EQ(selected, 1);
    // Groups on other panels keep their first member as well.
    EXPECT_TRUE(w->PDFThumbnailRB(0)->isChecked());
    EXPECT_TRUE(w->DeployTextFormatRB(0)->isChecked());
}

TEST_F(PreferencesLayout, EachControlArrayRoutesTheMemberIndex) {
    Preferences* w = Preferences::Instance();
    // Records the emissions of ControlArrayAction, whose arguments are the array's name and the
    // member's index.
    QSignalSpy fired(w, &Preferences::ControlArrayAction);
    // The member function returns the common base class, as the arrays hold push buttons and radio
    // buttons alike. A panel of -1 means that member i lies on panel i.
    struct Case {
        const char* array;
        int members;
        std::function<QAbstractButton*(int)> member;
        int panel;
    };
    const Case cases[] = {
        {"SaveButton", 8, [w](int i) { return w->SaveButton(i); }, -1},
        {"ViewButton", 8, [w](int i) { return w->ViewButton(i); }, -1},
        {"CaptureModeRB", 3, [w](int i) { return w->CaptureModeRB(i); }, 5},
        {"ThumbnailRB", 3, [w](int i) { return w->ThumbnailRB(i); }, 3},
        {"ReductionRB", 3, [w](int i) { return w->ReductionRB(i); }, 3},
        {"PDFThumbnailRB", 3, [w](int i) { return w->PDFThumbnailRB(i); }, 6},
        {"DeployTextFormatRB", 2, [w](int i) { return w->DeployTextFormatRB(i); }, 7},
    };
    for (const Case& c : cases) {
        // Members 1, 2, ... then 0, so that every radio member changes state.
        for (int step = 1; step <= c.members; ++step) {
            // For three members the steps 1, 2, 3 give the indexes 1, 2, 0. A radio array starts
            // with member 0 on, so clicking that one first would change nothing.
            const int index = step % c.members;
            SCOPED_TRACE(std::string(c.array) + " " + std::to_string(index));
            QAbstractButton* member = c.member(index);
            ASSERT_NE(member, nullptr);
            // click() does nothing on a disabled button, and the Save and View buttons start
            // disabled.
            member->setEnabled(true);
            w->PreferencesPanel()->setCurrentIndex(c.panel >= 0 ? c.panel : index);
            // Cleared after the panel change and just before the click, so the count covers
            // nothing but the click.
            fired.clear();
            member->click();
            // Exactly one: with a radio button, the member that loses its mark must not report as
            // well. Fatal because the arguments are read next.
            ASSERT_EQ(fired.count(), 1);
            EXPECT_EQ(fired.at(0).at(0).toString(), QString::fromLatin1(c.array));
            EXPECT_EQ(fired.at(0).at(1).toInt(), index);
        }
    }
}

TEST_F(PreferencesLayout, LockedControlsFollowThePanelHeight) {
    Preferences* w = Preferences::Instance();
    // The content area is as much wider than the design as its captions need
    // in the language shown: right-locked controls move by that, controls
    // locked left and right grow by it.
    const int dx = w->ContentArea()->width() - Preferences::kDesignWidth;
    // For controls locked to the right edge alone: they shift and keep their size.
    const auto moved = [dx](const QRect& r) { return r.translated(dx, 0); };
    // For controls locked to both sides: the left edge stays and the width takes up the
    // difference. A control locked to the left alone uses its plain rectangle in the table.
    const auto grown = [dx](QRect r) {
        r.setWidth(r.width() + dx);
        return r;
    };
    // The bottom rows follow from the design height of 310: Save stands at 278 there, so at 200 it
    // is 110 higher, at 168, and at 265 it is 45 higher, at 233. The x and width values are those
    // of the design width, before the difference is applied.
    const struct {
        int height;
        QWidget* control;
        QRect expected; // content coordinates
    } cases[] = {
        // Design height: everything where the tables put it.
        {310, w->SaveButton(0), moved(QRect(383, 278, 100, 20))},
        {310, w->EndpointField(), grown(QRect(142, 45, 353, 22))},
        {310, w->DropLabel(), grown(QRect(112, 130, 317, 31))},
        // Blogs: the bottom row moves up with the edge, the group box shrinks.
        {200, w->SaveButton(1), moved(QRect(383, 168, 100, 20))},
        {200, w->BlogsProgressBar(), grown(QRect(25, 168, 346, 20))},
        {200, w->GroupBox2(), grown(QRect(25, 25, 490, 131))},
        {200, w->BlogIDField(), QRect(142, 45, 136, 22)},
        // Capture: bottom row at 233, the status line at 195, the top stays.
        {265, w->SaveButton(5), moved(QRect(383, 233, 100, 20))},
        {265, w->CautureProgress(), grown(QRect(25, 233, 346, 20))},
        {265, w->CaptureStatusLabel(), grown(QRect(45, 195, 450, 20))},
        {265, w->CaptureButton(), moved(QRect(455, 42, 45, 45))},
        {265, w->CaptureModeRB(0), QRect(138, 79, 91, 20)},
        // PDF: the Save button 12 points above the bottom edge of 230.
        {230, w->SaveButton(6), moved(QRect(383, 198, 100, 20))},
        // The admin-screen buttons keep 19 points to the right, 7 to the bottom.
        {300, w->ViewButton(3), moved(QRect(495, 265, 26, 28))},
        {300, w->EditButton(), QRect(80, 256, 28, 28)},
        {300, w->UploadProgressWheel(), grown(QRect(253, 159, 33, 33))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString() + " at " + std::to_string(c.height));
        // The heights go down and up again in table order, so positions that drifted with repeated
        // resizing would show in the later rows.
        w->SetContentHeight(c.height);
        EXPECT_EQ(w->ContentArea()->height(), c.height);
        // The panel in front is not changed here, so controls have to take their places on panels
        // that are not being shown too.
        EXPECT_EQ(ContentRect(w, c.control), c.expected);
    }
    w->SetContentHeight(310);
}

TEST_F(PreferencesLayout, WindowIsFixedInSizeWithCloseAndMinimiseOnly) {
    Preferences* w = Preferences::Instance();
    // At least the design width; wider where the captions need it.
    EXPECT_GE(w->ContentArea()->width(), 540);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->BackColor(), QColor(255, 255, 255));

    // The toolbar: eight buttons in their own order, General pressed.
    QStringList names;
    QStringList captions;
    for (QAction* item : w->AppPreferencesToolbar()->Items()) {
        names << item->objectName();
        captions << item->text();
    }
    // The toolbar's order is not the panels' order: PDF is the fifth button here but its page is
    // panel 6, while Upload and Capture are panels 4 and 5. A button's position must therefore not
    // be used as a panel number.
    EXPECT_EQ(names, QStringList({"APIToolButton", "BlogsToolButton", "PathsToolButton",
                                  "ImagesToolButton", "PDFToolButton", "UploadToolButton",
                                  "CaptureToolButton", "EntryToolButton"}));
    EXPECT_EQ(captions, QStringList({"General", "Blogs", "Paths", "Images", "PDF", "Upload",
                                     "Capture", "Entry"}));
    EXPECT_TRUE(w->AppPreferencesToolbar()->Item("APIToolButton")->isChecked());
    // An unknown name gives null, so callers have to expect that.
    EXPECT_EQ(w->AppPreferencesToolbar()->Item("NoSuchButton"), nullptr);
}

TEST_F(PreferencesLayout, KeyboardFocusFollowsTheTabPlaces) {
    Preferences* w = Preferences::Instance();
    w->activateWindow();
    // General: Endpoint (0), Admin Screen (5), Username (10), Password (15),
    // API Version (20), Authentication (21).
    const QWidget* expected[] = {w->EndpointField(),   w->AdminCGIField(),
                                 w->UserNameField(),   w->PasswordField(),
                                 w->APIVersionField(), w->AuthenticationButton()};
    // The next control the Tab key reaches.
    auto next = [](const QWidget* from) {
        // Walks Qt's focus chain instead of sending Tab keys, so the result does not depend on the
        // window really having the keyboard focus.
        QWidget* w = from->nextInFocusChain();
        // Labels and containers are in the chain too and are passed over because they do not take
        // Tab. Coming back to the start ends the loop when nothing else does.
        while (w != from && !(w->focusPolicy() & Qt::TabFocus)) {
            w = w->nextInFocusChain();
        }
        return w;
    };
    // Six controls make five neighbouring pairs; the bound stops before the last one, which has no
    // successor in the table.
    for (int i = 0; i + 1 < int(std::size(expected)); ++i) {
        EXPECT_EQ(next(expected[i]), expected[i + 1])
            << i << " " << next(expected[i])->objectName().toStdString();
    }
}

TEST_F(PreferencesLayout, TimersStartAsTheWindowNeedsThem) {
    Preferences* w = Preferences::Instance();
    // Periods are in milliseconds. The timer that saves the window's settings is the one running
    // from the start, every 12 seconds. SelCheck repeats but waits to be started, and the other
    // two fire once for each start.
    const struct {
        QTimer* timer;
        const char* name;
        int period;
        bool active;
        bool singleShot;
    } cases[] = {
        {w->SelCheck(), "SelCheck", 400, false, false},
        {w->SaveWindowSettings(), "SaveWindowSettings", 12000, true, false},
        {w->UploadDroppedItems(), "UploadDroppedItems", 700, false, true},
        {w->AppResetIcon(), "AppResetIcon", 800, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.timer, nullptr);
        EXPECT_EQ(c.timer->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.timer->interval(), c.period);
        EXPECT_EQ(c.timer->isActive(), c.active);
        EXPECT_EQ(c.timer->isSingleShot(), c.singleShot);
    }
}

TEST_F(PreferencesLayout, TemplateAreaStartsWithTheDefaultTemplate) {
    const QString text = Preferences::DefaultTemplateText();
    // The exact length and line count pin the template down, so a changed template needs new
    // numbers here and in the line indexes below.
    EXPECT_EQ(text.size(), 926);
    // Lines are separated by a carriage return alone, as the check for character 10 confirms. 57
    // lines mean 56 separators, with none after the last line.
    const QStringList lines = text.split(QChar(13));
    // Fatal because lines up to index 56 are read below.
    ASSERT_EQ(lines.size(), 57);
    EXPECT_FALSE(text.contains(QChar(10)));
    // The curly quotation mark lies outside ASCII, so this line fails if the template's text is
    // decoded in the wrong encoding.
    EXPECT_EQ(lines[39], QString::fromUtf8("    content:\"\u201C\";"));
    EXPECT_EQ(lines[51], "{{EditorArea}}");
    EXPECT_EQ(lines[52], "## Title");
    EXPECT_EQ(lines[56], "</html>");

    Preferences* w = Preferences::Instance();
    // The area keeps every line (it shows them with its own line ends).
    EXPECT_EQ(w->TemplateArea()->toPlainText().split(QChar(10)), lines);
    // The Tab key types a tab into the template instead of moving the focus on.
    EXPECT_FALSE(w->TemplateArea()->tabChangesFocus());
}

TEST_F(PreferencesLayout, OneWindowThatCanLiveHidden) {
    // Holds because SetUp has closed and deleted what was there; asking must not create a window
    // either.
    EXPECT_EQ(Preferences::Existing(), nullptr);
    Preferences* first = Preferences::Instance();
    EXPECT_EQ(Preferences::Existing(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(Preferences::Instance(), first);
    // Whatever ran while it was being built reached this window, not a second one.
    int windows = 0;
    // Counts by type among the top-level widgets, closed ones included, so it relies on
    // CloseWindow having deleted the earlier window and not merely closed it.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        windows += qobject_cast<Preferences*>(top) ? 1 : 0;
    }
    EXPECT_EQ(windows, 1);

    // Hidden, it is still the window, keeps its controls and stays hidden.
    first->BlogIDField()->setText("77");
    first->hide();
    // Asking for the window again returns the same object and must not bring it back on screen.
    EXPECT_EQ(Preferences::Instance(), first);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(first->BlogIDField()->text(), "77");
    // Saving goes on while the window is hidden, since it is still the one in use.
    EXPECT_TRUE(first->SaveWindowSettings()->isActive());

    // Once closed it is never handed out again; the next one starts afresh.
    QPointer<Preferences> closed(first);
    first->show();
    // Closing takes the window out of Existing() at once, although the object itself is released
    // later.
    first->close();
    EXPECT_EQ(Preferences::Existing(), nullptr);
    // Made while the closed window may still exist in memory, so the old one must not be handed
    // out and its state must not carry over.
    Preferences* second = Preferences::Instance();
    EXPECT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    // The starting value again, not the "77" typed into the closed window.
    EXPECT_EQ(second->BlogIDField()->text(), "1");
    EXPECT_EQ(second->CurrentPanel, "APIToolButton");
    EXPECT_TRUE(second->ToolBarVisible);
    EXPECT_TRUE(second->WindowProps.isEmpty());
    EXPECT_TRUE(second->DroppedItems.isEmpty());
    EXPECT_FALSE(second->CreateEntry);
    EXPECT_TRUE(second->BlogsJSON.isNull() || second->BlogsJSON.isUndefined());
    // The closed window is released.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }))
        << "the closed window was never released";
}

// Uses a box on its own, outside the fixture, since the callbacks can be tested without a settings
// window.
TEST(PreferencesLayoutDropBox, DragEventsReachTheCallbacksWithTheDraggedItem) {
    RoundRectangle box;
    box.setAcceptDrops(true);
    box.resize(100, 100);
    // Has to outlive the events and the box's use of it, because the callbacks compare its address
    // and not its contents.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/picture.png"))});
    // A log of the calls in order. A call with the wrong item or action is logged with a question
    // mark, so the single comparison at the end checks order and arguments together.
    QStringList calls;
    const QMimeData* exited = nullptr;
    // A true result from DragEnter refuses the drag and false lets it in, the reverse of what an
    // accept flag would mean.
    bool refuse = true;
    box.DragEnter = [&](const QMimeData* item, int) {
        calls << (item == &files ? "enter" : "enter?");
        return refuse;
    };
    box.DragExit = [&](const QMimeData* item, int) {
        calls << "exit";
        exited = item;
    };
    box.DropObject = [&](const QMimeData* item, int action) {
        calls << (item == &files && action == int(Qt::CopyAction) ? "drop" : "drop?");
    };

    // Refused: the drag is ignored.
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, {});
    // Delivered straight to the box before the call returns, so no real drag or pointer is needed
    // and the outcome can be read from the event.
    QCoreApplication::sendEvent(&box, &refused);
    EXPECT_FALSE(refused.isAccepted());

    // Accepted, then left: the exit gets the item that entered.
    refuse = false;
    QDragEnterEvent entered(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&box, &entered);
    EXPECT_TRUE(entered.isAccepted());
    QDragLeaveEvent left;
    QCoreApplication::sendEvent(&box, &left);
    // A leave event carries no item of its own, so the box has to remember the one that entered.
    EXPECT_EQ(exited, &files);

    // The drag has left, so it enters again before the drop, the order in which a real drag would
    // arrive.
    QDragEnterEvent again(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&box, &again);
    QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&box, &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    // In order: the refused enter, the accepted enter, its exit, the second enter and the drop.
    // The drop is not followed by an exit.
    EXPECT_EQ(calls, QStringList({"enter", "enter", "exit", "enter", "drop"}));
}

// Not a check: writes a picture of every panel to $VORN_SCREENSHOT_DIR, for a
// person to look at. Run with --gtest_also_run_disabled_tests.
TEST_F(PreferencesLayout, DISABLED_Screenshots) {
    const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty());
    if (qEnvironmentVariableIsSet("VORN_APP_FOLDER")) {
        // Set before the window is created, so that it already applies while the window is being
        // built.
        Platform::SetAppFolderOverride(qEnvironmentVariable("VORN_APP_FOLDER"));
    }
    QDir().mkpath(folder);
    Preferences* w = Preferences::Instance();
    // Indexed by panel number and not by toolbar position: 265 is for Capture, panel 5, and 230
    // for PDF, panel 6.
    const int heights[8] = {272, 200, 300, 300, 300, 265, 230, 310};
    for (int panel = 0; panel < 8; ++panel) {
        w->PreferencesPanel()->setCurrentIndex(panel);
        w->SetContentHeight(heights[panel]);
        // Lets pending layout and paint work finish before the picture is taken.
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QStringLiteral("%1/panel%2.png").arg(folder).arg(panel)));
    }
    // The loop ends on panel 7, so the Entry panel is in front and switching its tab is enough to
    // picture the template.
    w->EditorPanel()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/panel7-template.png")));
}

} // namespace

// Every caption shows its whole text, in English and in Japanese: each label,
// check box and radio button of every panel is as wide as its text in its
// font needs (a label that wraps, as high as its lines need), and lies inside
// the panel it is on.
TEST_F(PreferencesLayout, EveryCaptionShowsItsWholeTextInEveryLanguage) {
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::Japanese, QLocale::Japan)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // The window from the previous language is thrown away after the locale is set, so the
        // next one is built in the new language.
        CloseWindow();
        Preferences* w = Preferences::Instance();
        QStackedWidget* stack = w->PreferencesPanel();
        for (int panel = 0; panel < stack->count(); ++panel) {
            stack->setCurrentIndex(panel);
            // Measured at the height the panel really has in use, as the places of bottom-locked
            // controls depend on it.
            w->SetContentHeight(Preferences::PanelHeight(panel));
            QWidget* page = stack->widget(panel);
            const QRect area(QPoint(0, 0), page->size());
            // Searches at every depth, so captions inside group boxes and tabs are found as well.
            for (QWidget* control : page->findChildren<QWidget*>()) {
                // Only these three kinds are measured. Push buttons and group box titles are not,
                // although TextOf can read them.
                const bool caption = qobject_cast<QLabel*>(control) ||
                                     qobject_cast<QCheckBox*>(control) ||
                                     qobject_cast<QRadioButton*>(control);
                // isVisibleTo() tells whether the control would show if its page did. It leaves
                // out hidden controls and those on a tab that is not in front.
                if (!caption || !control->isVisibleTo(page) || TextOf(control).isEmpty())
                    continue;
                SCOPED_TRACE(control->objectName().toStdString() + " \"" +
                             TextOf(control).toStdString() + "\" on panel " +
                             std::to_string(panel));
                const auto* label = qobject_cast<QLabel*>(control);
                // A wrapping label may be narrower than its text on one line; what counts is that
                // it is high enough for the lines it needs at its present width.
                if (label && label->wordWrap()) {
                    EXPECT_GE(control->height(), label->heightForWidth(control->width()));
                } else {
                    EXPECT_GE(control->width(), control->sizeHint().width());
                }
                // Its text runs into nothing beside it on its row.
                const auto extent = [](QWidget* w) {
                    // Gives the first and last pixel column the text covers, not the whole widget.
                    // A label at 10 that is 200 wide with a text of 80 covers 10 to 89, or 130 to
                    // 209 when aligned right. Other widgets count with their full width.
                    const QRect g = w->geometry();
                    const int text = qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) ||
                                             qobject_cast<QRadioButton*>(w)
                                         ? std::min(g.width(), w->sizeHint().width())
                                         : g.width();
                    // Null for check boxes and radio buttons, whose text is therefore measured
                    // from the left.
                    const auto* l = qobject_cast<QLabel*>(w);
                    return l && (l->alignment() & Qt::AlignRight)
                               ? std::pair{g.right() - text + 1, g.right()}
                               : std::pair{g.left(), g.left() + text - 1};
                };
                // Direct children of the same parent only, because geometry() is relative to the
                // parent and the two rectangles would not be comparable otherwise.
                for (QWidget* other :
                     control->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    // A group box is a frame around controls, so captions lie over it by design
                    // and it is no neighbour to run into.
                    if (other == control || !other->isVisibleTo(page) || other->isWindow() ||
                        qobject_cast<QGroupBox*>(other))
                        continue;
                    const QRect a = control->geometry();
                    const QRect b = other->geometry();
                    // Passes over controls on other rows, with a little slack for rows that just
                    // touch. For a caption from 100 to 119, a neighbour counts only if it reaches
                    // down to at least 102 and starts at 117 or above.
                    if (b.bottom() < a.top() + 2 || b.top() > a.bottom() - 2)
                        continue;
                    const auto [l1, r1] = extent(control);
                    const auto [l2, r2] = extent(other);
                    // Either one may be on the left, so one span ending before the other begins is
                    // enough, in whichever order.
                    EXPECT_TRUE(r1 < l2 || r2 < l1)
                        << "its text meets " << other->objectName().toStdString();
                }
                // Mapped to the page first, since a caption in a group box has a position relative
                // to that box.
                const QRect place(control->mapTo(page, QPoint(0, 0)), control->size());
                EXPECT_TRUE(area.contains(place))
                    << "at " << place.x() << "," << place.y() << " " << place.width() << "x"
                    << place.height() << " of " << area.width() << "x" << area.height();
            }
        }
    }
    // The default locale belongs to the whole process, and the other tests expect English
    // captions. The window is closed after it so that no Japanese one is left.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CloseWindow();
}
