#include "tests/editor/EditorFixture.h"

#include "editor/EditEntryWidgets.h"
#include "editor/MarkdownEditing.h"
#include "imagesheet/ImageSheet.h"
#include "imagesheet/Register.h"
#include "platform/GuardedWebPage.h"
#include "settings/SettingsStore.h"
#include "tests/support/Waits.h"
#include "texts/Pictures.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWebEngineView>

// A new editor: hidden at 800 x 600 with a minimum of 800 x 300, the class
// defaults in place, and only the one-second timer running.
TEST_F(EditorTest, ANewEditorStartsHiddenWithItsDefaults) {
    EditEntry* e = MakeEditor();
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(e->ContentWidth(), 800);
    EXPECT_EQ(e->ContentHeight(), 600);
    EXPECT_EQ(e->Content()->minimumSize(), QSize(800, 300));

    EXPECT_EQ(e->EntryID, 0);
    EXPECT_EQ(e->Editing()->History().Position(), -1);
    EXPECT_EQ(e->Editing()->History().Count(), 0);
    EXPECT_EQ(e->EditField, "BodyArea");
    EXPECT_EQ(e->ViewerMode, "WebKit");
    EXPECT_EQ(e->EntryStatus, "Draft");
    EXPECT_EQ(e->LeftCol, 0.5);
    EXPECT_EQ(e->RightCol, 0.5);
    EXPECT_EQ(e->EditorUpperCol, 0.8);
    EXPECT_TRUE(e->ToolBarVisible);
    EXPECT_TRUE(e->Uploadable);
    EXPECT_TRUE(e->ActivateThis);
    EXPECT_EQ(e->MetaTabIndex, -1);
    EXPECT_EQ(e->SummaryLevel, 5);
    EXPECT_EQ(e->TextAreaInFocus, e->BodyArea());
    EXPECT_FALSE(e->IsOpend);

    EXPECT_TRUE(e->APICheck()->isActive());
    EXPECT_EQ(e->APICheck()->interval(), 1000);
    for (QTimer* t :
         {e->PVTimer(), e->OffPVTimer(), e->RetryTimer(), e->ReloadTimer(), e->TextChecker()})
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    EXPECT_FALSE(e->HTTPThread()->isRunning());
    // The web engine is not started by an editor that is not on screen.
    EXPECT_FALSE(e->HasWebViews());
}

// The toolbar row's hover groups, the text areas' Tab and focus rules and the
// HTML source view at creation.
TEST_F(EditorTest, ControlsAtCreation) {
    EditEntry* e = MakeEditor();
    EXPECT_EQ(e->OtherListOffButton()->height(), 28);
    EXPECT_EQ(e->HeadingOffButton()->height(), 24);
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             e->HeadingBevelButton(), e->ListBevelButton(), e->OtherListBevelButton(),
             e->StatusBevelButton(), e->HeadingLine(), e->ListLine(), e->OtherListLine(),
             e->StatusLine(), e->YMDField(), e->HMSField(), e->HTMLArea(), e->ResizeCanvas(),
             e->ResizeCanvasH(), e->DeployProgressWheel()})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    for (QWidget* shown : std::initializer_list<QWidget*>{
             e->HeadingOffButton(), e->ListOffButton(), e->OtherListOffButton(),
             e->StatusOffButton(), e->DateRoundRectangle(), e->ResetDate(), e->Rectangle1()})
        EXPECT_FALSE(shown->isHidden()) << shown->objectName().toStdString();
    EXPECT_FALSE(e->BodyArea()->tabChangesFocus());
    EXPECT_FALSE(e->MoreArea()->tabChangesFocus());
    EXPECT_FALSE(e->MoreArea()->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(e->HTMLArea()->isReadOnly());
    EXPECT_EQ(e->HTMLArea()->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(e->HTMLArea()->palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_LT(e->PrintTextArea()->geometry().right(), 0); // left of the content area

    // Pointing at an off button swaps its group to the menu button and puts
    // every other group back to rest.
    emit e->ListOffButton()->PointerEnter();
    EXPECT_TRUE(e->ListOffButton()->isHidden());
    EXPECT_FALSE(e->ListBevelButton()->isHidden());
    EXPECT_FALSE(e->ListLine()->isHidden());
    emit e->StatusOffButton()->PointerEnter();
    EXPECT_FALSE(e->ListOffButton()->isHidden());
    EXPECT_TRUE(e->ListBevelButton()->isHidden());
    EXPECT_FALSE(e->StatusBevelButton()->isHidden());
    emit e->StatusBevelButton()->PointerExit();
    EXPECT_FALSE(e->StatusOffButton()->isHidden());
    EXPECT_TRUE(e->StatusBevelButton()->isHidden());
}

// What the editor takes from the application when it is made.
TEST_F(EditorTest, ConstructionTakesTheApplicationsState) {
    app->OgImageCF = QStringLiteral("og_image");
    app->BlogID = QStringLiteral("7");
    EditEntry* e = MakeEditor();
    EXPECT_EQ(e->OGImageCF, "og_image");
    EXPECT_EQ(e->BlogID, 7);
    EXPECT_EQ(e->APISettings, app->CurrentSetting);
    app->BlogID = QStringLiteral("none");
    EXPECT_EQ(MakeEditor()->BlogID, 0);
}

// Every toolbar command says what it does on hover.
TEST_F(EditorTest, EveryMarkdownToolbarSegmentHasItsHelpTag) {
    EditEntry* e = MakeEditor();
    QStringList tags;
    for (int i = 0; i < 8; ++i)
        tags << e->ActionsControls()->HelpTag(i);
    EXPECT_EQ(tags, QStringList({"Strong", "Insert Link", "Insert Image", "Insert Capture",
                                 "Line Break", "Code", "Escape", "Block Quote"}));
    EXPECT_EQ(e->SaveControls()->HelpTag(0), "Save");
    EXPECT_EQ(e->SaveControls()->HelpTag(1), "Deploy");
}

// The layout the window applies: its state in, the rectangles of the layout
// functions out; the Panels commands and the splitter handlers act on it.
TEST_F(EditorTest, TheWindowAppliesTheLayout) {
    EditEntry* e = MakeEditor();
    e->SetWindowProp();
    EXPECT_EQ(e->BodyArea()->geometry(), QRect(0, 31, 400, 455));
    EXPECT_EQ(e->MoreArea()->geometry(), QRect(0, 486, 400, 113));

    EXPECT_TRUE(e->_PanelsShowBodyExtended_Action());
    EXPECT_EQ(e->EditorUpperCol, 0.5);
    EXPECT_TRUE(e->_PanelsHide_Action());
    EXPECT_FALSE(e->ToolBarVisible);
    EXPECT_TRUE(e->ActionsControls()->isHidden());
    EXPECT_EQ(e->BodyArea()->geometry(), QRect(0, 0, 400, 300));
    EXPECT_TRUE(e->_PanelsShow_Action());
    EXPECT_FALSE(e->ActionsControls()->isHidden());
    EXPECT_EQ(e->MoreArea()->geometry(), QRect(0, 315, 400, 284));

    // A wider window: the right-hand toolbar controls follow the edge, the
    // line under the row stretches.
    const QPoint saveAt = e->SaveControls()->pos();
    e->SetContentSize(1000, 700);
    EXPECT_EQ(e->SaveControls()->pos(), saveAt + QPoint(200, 0));
    EXPECT_EQ(e->Rectangle1()->width(), 1000);
    EXPECT_EQ(e->BodyArea()->width(), 500);
    EXPECT_EQ(e->HTMLArea()->geometry(), QRect(500, 31, 500, 669));

    // The column band arms its splitter; a neutral spot disarms both.
    e->Event_PointerMove(502, 200);
    EXPECT_TRUE(e->ResizeColumn);
    EXPECT_FALSE(e->ResizeCanvas()->isHidden());
    e->ResizeCanvas_PointerDrag(100 - e->ResizeCanvas()->x(), 0); // to x = 100: held at 200
    EXPECT_DOUBLE_EQ(e->LeftCol, 0.2);
    EXPECT_EQ(e->BodyArea()->width(), 200);
    e->ResizeCanvas_DoubleClick(0, 0);
    EXPECT_EQ(e->LeftCol, 0.5);
    EXPECT_FALSE(e->ResizeColumn);
    e->Event_PointerMove(100, 100);
    EXPECT_FALSE(e->ResizeColumn);
    EXPECT_TRUE(e->ResizeCanvas()->isHidden());

    // Toggle Editor moves the focus to the area about to become the larger.
    e->EditorUpperCol = 0.8;
    e->_PanelsToggleBodyExtended_Action();
    EXPECT_NEAR(e->EditorUpperCol, 0.2, 1e-12);
}

// Activation records the editor as the active one and sets the items that
// depend on its entry; deactivation clears the flags and disarms the column
// splitter, but leaves the references in place.
TEST_F(EditorTest, ActivationAndDeactivationSetTheEditorsFlags) {
    EditEntry* e = MakeEditor();
    e->SaveChanges = true;
    FileViewPage()->SetVisible(true); // as an editor with a published entry left it
    PrinterSeparator()->SetVisible(true);
    e->Event_Activate();
    EXPECT_EQ(app->ActiveWin, e);
    EXPECT_EQ(app->ActiveWindow, e);
    EXPECT_TRUE(app->IsInEditEntry);
    EXPECT_TRUE(app->IsActiveEditorSaveChanged);
    EXPECT_TRUE(e->ActivateThis);
    // A new entry has no page and no admin screen yet.
    EXPECT_FALSE(FileViewPage()->Visible());
    EXPECT_FALSE(FileEditEntry()->Visible());
    EXPECT_FALSE(PrinterSeparator()->Visible());

    e->EntryJSON = QJsonObject{{"id", 4}, {"permalink", "http://127.0.0.1/a.html"}};
    e->BlogID = 1;
    e->Event_Activate();
    EXPECT_TRUE(FileViewPage()->Visible());
    EXPECT_TRUE(FileEditEntry()->Visible());
    EXPECT_TRUE(PrinterSeparator()->Visible());

    e->ResizeColumn = true;
    e->Event_Deactivate();
    EXPECT_FALSE(e->ResizeColumn);
    EXPECT_FALSE(e->ActivateThis);
    EXPECT_FALSE(app->IsInEditEntry);
    EXPECT_FALSE(app->IsActiveEditorSaveChanged);
    EXPECT_EQ(app->ActiveWin, e); // kept
}

// Every editor's menu bar has the Markdown menu and the entry's items, and
// keeps them whatever is in front: a dialog, another kind of window, another
// editor, or after an editor behind it closed. The other windows' bars have
// none of them.
TEST_F(EditorTest, AnEditorsBarKeepsItsMenusWhateverIsInFront) {
    const QStringList entryItems = {"MarkdownMenu", "MarkdownStrong",   "FileStatus",
                                    "FileMetaData", "FileCalendar",     "FilePageSetUp",
                                    "FilePrint",    "EditPasteAsTable", "PanelsShowBody"};
    auto hasEntryItems = [&](const QWidget* window) {
        const QStringList shown = BarItems(window, true);
        QStringList missing;
        for (const QString& name : entryItems)
            if (!shown.contains(name))
                missing.append(name);
        return missing.join(QLatin1Char(' ')).toStdString();
    };
    EditEntry* back = MakeEditor();
    EditEntry* front = MakeEditor();
    StandInWindow* assets = MakeWindow(QStringLiteral("Assets"));
    app->SetWindowRole(assets, WindowRole::AssetManager);
    app->BuildMenuBar(assets);
    Activate(back);
    Activate(front);
    EXPECT_EQ(hasEntryItems(front), "");
    EXPECT_EQ(hasEntryItems(back), "");
    for (const QString& name : BarItems(assets, false))
        EXPECT_FALSE(entryItems.contains(name)) << name.toStdString();

    // A dialog of the editor, then the asset manager, in front.
    auto* dialog = new QDialog(front);
    Activate(dialog);
    EXPECT_EQ(hasEntryItems(front), "");
    delete dialog;
    Activate(assets);
    EXPECT_FALSE(app->IsInEditEntry);
    EXPECT_EQ(hasEntryItems(front), "");
    EXPECT_EQ(hasEntryItems(back), "");

    // The editor behind closes while the front one is in front.
    Activate(front);
    EXPECT_TRUE(back->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(hasEntryItems(front), "");
    EXPECT_TRUE(app->IsInEditEntry);
    EXPECT_EQ(app->ActiveWin, front);
}

// The one-second tick shows the date fields while the row is shown, marks the
// editor opened and refreshes the toolbar.
TEST_F(EditorTest, TheOneSecondTick) {
    EditEntry* e = MakeEditor();
    e->TogglePanels(false);
    e->YMDField()->hide();
    e->HMSField()->hide();
    e->APICheck_Action();
    EXPECT_TRUE(e->IsOpend);
    EXPECT_TRUE(e->YMDField()->isHidden()); // the row is hidden: left alone
    e->TogglePanels(true);
    e->APISettings = QJsonValue();
    e->APICheck_Action();
    EXPECT_FALSE(e->YMDField()->isHidden());
    EXPECT_FALSE(e->HMSField()->isHidden());
    EXPECT_FALSE(e->Uploadable);
}

// Closing an editor removes exactly its own Window-menu item.
TEST_F(EditorTest, ClosingRemovesOnlyItsOwnWindowMenuItem) {
    EditEntry* first = MakeEditor();
    EditEntry* second = MakeEditor();
    app->AddWindowMenuItem(first);
    app->AddWindowMenuItem(second);
    EXPECT_EQ(WindowMenu()->Item(0)->Text(), "Create Entry"); // without the modified mark
    QPointer<EditEntry> closed = second;
    EXPECT_TRUE(second->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull()); // released
    ASSERT_EQ(app->ListedEditors().size(), 1);
    EXPECT_EQ(app->ListedEditors().first(), first);
}

// An editor whose settings name another endpoint than the current one:
// Deploy Entry is off until the editor has the current settings (its deploy
// segment still deploys, tests/editor/DeployWindowTest.cpp).
TEST_F(EditorTest, DeployEntryIsOffForAnEditorOfAnotherEndpoint) {
    EditEntry* e = MakeEditor();
    e->APISettings = QJsonObject{{"Endpoint", "http://127.0.0.2/mt/mt-data-api.cgi"},
                                 {"Username", "melody"},
                                 {"Password", "secret"},
                                 {"CGIPath", "http://127.0.0.2/mt/"},
                                 {"BlogID", "1"}};
    e->BlogID = 1;
    e->SaveChanges = true;
    Activate(e);
    EXPECT_FALSE(e->Uploadable);
    EXPECT_TRUE(app->IsActiveEditorSaveChanged);
    app->EnableMenuItems();
    EXPECT_TRUE(FileSave()->Enabled());
    EXPECT_FALSE(FileDeployEntry()->Enabled());

    e->APISettings = app->CurrentSetting;
    e->SetIcons();
    app->EnableMenuItems();
    EXPECT_TRUE(FileDeployEntry()->Enabled());
}

// Pointer moves over the text areas reach the hit bands; the shown canvas
// takes the press and the drag.
TEST_F(EditorTest, ThePointerArmsAndDragsTheSplitters) {
    EditEntry* e = MakeEditor();
    Activate(e);
    e->SetWindowProp();
    QWidget* body = e->BodyArea()->viewport();
    QTest::mouseMove(body, body->mapFrom(e->Content(), QPoint(397, 200)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->ResizeColumn; }))
        << "the pointer over the column edge never armed the splitter";
    EXPECT_TRUE(e->ResizeCanvas()->isVisible());
    EXPECT_EQ(e->Content()->cursor().shape(), Qt::SplitHCursor);

    QWidget* canvas = e->ResizeCanvas();
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(5, 200));
    // To x = 600 in the window: the canvas lies at 396.
    QMouseEvent drag(QEvent::MouseMove, QPointF(204, 200), canvas->mapToGlobal(QPointF(204, 200)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &drag);
    EXPECT_DOUBLE_EQ(e->LeftCol, 600.0 / 800);
    EXPECT_EQ(e->BodyArea()->width(), 600);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(5, 200));

    // Over the extended area's top edge: the body/extended splitter.
    QWidget* more = e->MoreArea()->viewport();
    QTest::mouseMove(more, more->mapFrom(e->Content(), QPoint(100, e->MoreArea()->y() + 2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->ResizeColumnH; }))
        << "the pointer over the extended area's edge never armed its splitter";
    EXPECT_TRUE(e->ResizeColumn); // the other splitter stays armed
    QTest::mouseMove(body, body->mapFrom(e->Content(), QPoint(100, 100)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !e->ResizeColumnH; }))
        << "the pointer away from the edges never disarmed the splitter";
    EXPECT_FALSE(e->ResizeColumn);
    EXPECT_TRUE(e->ResizeCanvasH()->isHidden());
}

// An open image sheet's preview windows go with the editor's minimizing and
// come back on its activation; a sheet that is gone leaves null.
TEST_F(EditorTest, TheImageSheetsPreviewWindowsFollowTheEditor) {
    EditEntry* e = MakeEditor();
    auto* sheet = MakeWindow();
    auto* preview = MakeWindow();
    sheet->setProperty("ImagePreviewWindow", QVariant::fromValue<QWidget*>(preview));
    e->ImageSheetDialog = sheet;
    preview->show();
    e->Event_Minimize();
    EXPECT_FALSE(preview->isVisible());
    e->Event_Activate();
    EXPECT_TRUE(preview->isVisible());
    delete sheet;
    EXPECT_TRUE(e->ImageSheetDialog.isNull());
    e->Event_Minimize(); // nothing to hide
}

// The editor's image command opens the image sheet over the editor and
// registers it; without an og:image field the sheet leaves its box out. The
// og:image the sheet records marks the entry changed locally and online.
TEST_F(EditorTest, TheImageCommandOpensTheSheetOverTheEditor) {
    RegisterImageSheet(); // the sheet's library fills the entry point the command calls
    EditEntry* e = MakeEditor();
    e->show();
    e->OGImageCF.clear();
    e->Editing()->InsertImage();
    QPointer<ImageSheet> sheet = qobject_cast<ImageSheet*>(e->ImageSheetDialog.data());
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(sheet->parentWidget(), e);
    EXPECT_EQ(sheet->size(), QSize(534, 298));
    EXPECT_TRUE(sheet->OGCB()->isHidden());
    sheet->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
    EXPECT_TRUE(e->ImageSheetDialog.isNull());

    e->OGImageCF = QStringLiteral("og_image");
    e->Editing()->InsertImage();
    sheet = qobject_cast<ImageSheet*>(e->ImageSheetDialog.data());
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(sheet->size(), QSize(554, 318));
    EXPECT_FALSE(sheet->OGCB()->isHidden());
    sheet->close();

    e->SaveChanges = false;
    e->SaveChangesOnline = false;
    e->SetOGImage(QStringLiteral("http://127.0.0.1/og.png"), QStringLiteral("5"));
    EXPECT_EQ(e->OGImageURL, "http://127.0.0.1/og.png");
    EXPECT_EQ(e->OGImageID, "5");
    EXPECT_TRUE(e->SaveChanges);
    EXPECT_TRUE(e->SaveChangesOnline);
}

// Going from one editor to another: the toolkit activates the new window
// before it deactivates the old one, and the old one's deactivation must not
// undo what the new one's activation set.
TEST_F(EditorTest, SwitchingBetweenEditorsKeepsTheEditorsFlags) {
    EditEntry* first = MakeEditor();
    EditEntry* second = MakeEditor();
    first->EntryJSON = QJsonObject{{"permalink", "http://127.0.0.1/a.html"}};
    Activate(first);
    EXPECT_TRUE(FileViewPage()->Visible());
    first->ResizeColumn = true;
    Activate(second);
    EXPECT_FALSE(FileViewPage()->Visible()); // the second entry has no page
    EXPECT_TRUE(app->IsInEditEntry);
    EXPECT_EQ(app->ActiveWin, second);
    EXPECT_FALSE(first->ActivateThis);
    EXPECT_FALSE(first->ResizeColumn);
    Activate(first);
    EXPECT_TRUE(app->IsInEditEntry);
    EXPECT_FALSE(second->ActivateThis);

    // Another kind of window in front: the flags go.
    QWidget* other = MakeWindow();
    Activate(other);
    EXPECT_FALSE(app->IsInEditEntry);
}

// The entry points the settings window's save reaches editors through.
TEST_F(EditorTest, TheEntryPointsReachTheEditor) {
    EditEntry* e = MakeEditor();
    e->BlogID = 3;
    e->BodyArea()->setPlainText(QStringLiteral("# Title\n\nBody"));
    QTextCursor cursor = e->BodyArea()->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    e->BodyArea()->setTextCursor(cursor);
    EXPECT_EQ(app->EntryPoints.EditorBodyText(e), "# Title\n\nBody");

    // A font change changes only the font: no change mark, no lost history.
    e->SaveChanges = false;
    e->setWindowModified(false);
    e->SaveChangesOnline = false;
    e->SyncOnline = true;
    const qsizetype history = e->Editing()->History().Count();
    app->EntryPoints.ApplyEditorFont(
        e, SettingsStore::EditorFontFor(QStringLiteral("DejaVu Serif"), QStringLiteral("20")));
    for (QPlainTextEdit* area : {e->BodyArea(), e->MoreArea()}) {
        EXPECT_EQ(area->font().family(), "DejaVu Serif");
        EXPECT_EQ(area->font().pointSizeF(), 20);
    }
    EXPECT_EQ(e->BodyArea()->toPlainText(), "# Title\n\nBody");
    EXPECT_EQ(e->BodyArea()->textCursor().selectedText(), "Title");
    EXPECT_FALSE(e->SaveChanges);
    EXPECT_FALSE(e->isWindowModified());
    EXPECT_FALSE(e->SaveChangesOnline);
    EXPECT_EQ(e->Editing()->History().Count(), history);

    e->OGImageCF = QStringLiteral("before");
    app->EntryPoints.ApplyOgImageField(e, QStringLiteral("4"), QStringLiteral("other"));
    EXPECT_EQ(e->OGImageCF, "before"); // another blog's field
    app->EntryPoints.ApplyOgImageField(e, QStringLiteral("3"), QStringLiteral("og_image"));
    EXPECT_EQ(e->OGImageCF, "og_image");

    app->EntryPoints.MarkEditorUndeployable(e);
    EXPECT_FALSE(e->Uploadable);
    EXPECT_EQ(e->SaveControls()->Icon(1).cacheKey(), DeployIconInVisible().cacheKey());
}

// With a web view focused, Select All and Copy of the Edit menu act on the
// page.
TEST_F(EditorTest, TheWebViewsAnswerTheEditMenu) {
    EditEntry* e = MakeEditor();
    Activate(e);
    // The preview that the activation started shows its page and then hands
    // the focus back to the text: the page of this test comes after it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !e->InPreview && !e->PVTimer()->isActive() && !e->OffPVTimer()->isActive(); },
        20000))
        << "the preview that the activation started never ended";
    QWebEngineView* view = e->HTMLViewerArea();
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    // The viewer's page shows only the address it is given.
    static_cast<GuardedWebPage*>(view->page())
        ->Show(QUrl(QStringLiteral("data:text/html,<p>preview words</p>")));
    ASSERT_TRUE(loaded.wait(20000));
    ASSERT_TRUE(loaded.at(0).at(0).toBool()) << "the page did not load";
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return view->isAncestorOf(QApplication::focusWidget()) ||
               QApplication::focusWidget() == view;
    })) << "the web view never took the focus";
    QApplication::clipboard()->clear();
    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("EditSelectAll")));
    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("EditCopy")));
    EXPECT_TRUE(WaitForEqual([] { return QApplication::clipboard()->text().trimmed(); },
                             QStringLiteral("preview words"), 10000))
        << "the page's text on the clipboard";
}

// The busy wheel and its Cancel button, shown as a deploy shows them, lie on
// no pane and no toolbar control: in the toolbar row's free stretch where it
// holds them, in the menu bar's corner where it does not.
TEST_F(EditorTest, TheBusyWheelAndItsCancelCoverNothing) {
    const struct {
        const char* Name;
        int Width;
        bool ToolBar;
        bool InToolBar;
    } cases[] = {
        {"the default width", 1120, true, true},
        {"the narrowest window", 800, true, false},
        {"the toolbar row hidden", 1120, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EditEntry* e = MakeEditor();
        e->SetContentSize(c.Width, 600);
        e->TogglePanels(c.ToolBar);
        e->ShowBusy(true);
        e->CancelDeployButton()->show();
        e->SetWindowProp();
        e->show();
        QCoreApplication::processEvents(); // the menu bar lays out its corner once shown
        auto inWindow = [e](QWidget* control) {
            return QRect(control->mapTo(e, QPoint(0, 0)), control->size());
        };
        QList<QWidget*> covered = {e->BodyArea(), e->MoreArea(), e->HTMLArea(),
                                   e->HTMLViewerArea()};
        for (QWidget* control : e->Content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (control->geometry().bottom() < EditorLayout::kToolBarHeight &&
                control != e->DeployProgressWheel() && control != e->CancelDeployButton())
                covered.append(control); // the toolbar row's controls
        for (QWidget* busy : {static_cast<QWidget*>(e->DeployProgressWheel()),
                              static_cast<QWidget*>(e->CancelDeployButton())}) {
            SCOPED_TRACE(busy->objectName().toStdString());
            EXPECT_TRUE(busy->isVisible());
            EXPECT_GT(busy->width(), 0);
            EXPECT_TRUE(e->rect().contains(inWindow(busy)));
            EXPECT_EQ(e->Content()->isAncestorOf(busy), c.InToolBar);
            for (QWidget* other : covered) {
                if (other->isVisible()) {
                    EXPECT_FALSE(inWindow(busy).intersects(inWindow(other)))
                        << other->objectName().toStdString();
                }
            }
        }
        EXPECT_FALSE(
            inWindow(e->DeployProgressWheel()).intersects(inWindow(e->CancelDeployButton())));
        // In the menu bar's corner: wholly shown, beside the menus.
        if (!c.InToolBar) {
            QMenuBar* bar = e->menuBar();
            QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
            ASSERT_NE(corner, nullptr);
            for (QWidget* busy : {static_cast<QWidget*>(e->DeployProgressWheel()),
                                  static_cast<QWidget*>(e->CancelDeployButton())}) {
                EXPECT_TRUE(QRect(QPoint(0, 0), corner->size()).contains(busy->geometry()));
                const QRect inBar(busy->mapTo(bar, QPoint(0, 0)), busy->size());
                EXPECT_TRUE(bar->rect().contains(inBar));
                for (QAction* menu : bar->actions())
                    EXPECT_FALSE(bar->actionGeometry(menu).intersects(inBar))
                        << menu->text().toStdString();
            }
        }
        // A deploy's end hides them wherever they are.
        e->ShowBusy(false);
        e->CancelDeployButton()->hide();
        e->SetContentSize(1120, 600);
        e->TogglePanels(true);
        EXPECT_TRUE(e->DeployProgressWheel()->isHidden());
        EXPECT_TRUE(e->CancelDeployButton()->isHidden());
        e->close();
    }
}

// The toolbar's date, time and clock at the toolbar's text size, each wide
// enough for the widest text it shows, side by side inside their frame.
TEST_F(EditorTest, TheToolbarsDateAndTimeAreReadable) {
    EditEntry* e = MakeEditor();
    e->YMDField()->setText("2026-12-29");
    e->HMSField()->setText("10:15:00");
    e->DateZone()->setText("+09:00?"); // a guessed clock carries its mark
    struct Part {
        QWidget* Control;
        QString Text;
        int Margins;
    };
    const Part parts[] = {{e->YMDField(), e->YMDField()->text(), 4},
                          {e->HMSField(), e->HMSField()->text(), 4},
                          {e->DateZone(), e->DateZone()->text(), 0}};
    const QRect frame = e->DateRoundRectangle()->rect();
    for (const Part& part : parts) {
        SCOPED_TRACE(part.Control->objectName().toStdString());
        EXPECT_EQ(part.Control->font().pixelSize(), 12);
        EXPECT_LE(part.Control->fontMetrics().horizontalAdvance(part.Text),
                  part.Control->width() - part.Margins);
        EXPECT_GE(part.Control->height(), part.Control->fontMetrics().height());
        EXPECT_TRUE(frame.contains(part.Control->geometry()));
    }
    EXPECT_LE(e->YMDField()->geometry().right(), e->HMSField()->geometry().left());
    EXPECT_LE(e->HMSField()->geometry().right(), e->DateZone()->geometry().left());
    // The "@" lies between the date and the time.
    const QRect at = e->ResetDate()->geometry().translated(-e->DateRoundRectangle()->pos());
    EXPECT_LE(e->YMDField()->geometry().right(), at.left());
    EXPECT_LE(at.right(), e->HMSField()->geometry().left());
}
