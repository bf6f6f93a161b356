/*
 * Drives the creation and opening of editors through EntryEditors and checks the result on the
 * widgets, the Window menu and the recorded prompts. The fixture fills the app object with known
 * defaults, and the tests then open a new entry, a text file or a JSON entry document built by
 * Example. An editor that opens is listed by the app, while a refusal shows up as a null result, a
 * prompt or a beep. The later tests go on to type, undo, save and render in the opened editor.
 * Most expected values come from the defaults in SetUp or the fields in Example, so a change to
 * either reaches many tests.
 */
#include "tests/editor/EditorFixture.h"

#include "editor/EditEntryWidgets.h"
#include "editor/EntryEditors.h"
#include "editor/MarkdownEditing.h"
#include "editor/MarkdownText.h"
#include "settings/AppSettings.h"
#include "tests/support/Printers.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/TestFiles.h"
#include "texts/Pictures.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// SetUp makes this the endpoint of the current setting, so a document carrying it belongs to the
// connected server. A document carrying kThere is treated as coming from another one.
const QString kHere = QStringLiteral("https://blog.example/mt/mt-data-api.cgi");
const QString kThere = QStringLiteral("https://old.example/mt/mt-data-api.cgi");

// New editors and opened documents against the real App object. The open
// dialog and the beep are seams; the editors made are closed afterwards.
class EntryEditorsTest : public EditorTest {
protected:
    QTemporaryDir dir;
    // The path that the replaced file dialog returns. An empty string stands for a cancelled
    // dialog.
    QString chosen;
    int beeps = 0;

    // The base class is set up first, because the lines after it write into the app object. A test
    // that needs other defaults overwrites them before it opens an editor, since the editor takes
    // them over as it is made.
    void SetUp() override {
        EditorTest::SetUp();
        QString entryTemplate = AppSettings::DefaultEntryTemplate();
        // The default template spells its line breaks as a backslash followed by the letter n.
        // They become real newlines here, which is why a new entry's body reads as a title line
        // and an empty line.
        app->EntryTemplate = entryTemplate.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        app->EditorWidth = 900;
        app->EditorHeight = 640;
        app->EditorLeftCol = 0.5;
        app->EditorRightCol = 0.5;
        app->EditorUpperCol = 1.0;
        app->EditorToolBarVisible = true;
        app->EditorViewMode = QStringLiteral("WebKit");
        app->DefaultStatus = QStringLiteral("Draft");
        // The blog of the current setting differs on purpose from blog 7 in Example. A test can
        // then tell whether an editor kept the document's blog or took this one.
        app->BlogID = QStringLiteral("3");
        app->BlogName = QString();
        app->OgImageCF = QStringLiteral("current_og");
        app->CurrentSetting = QJsonObject{{"Endpoint", kHere}};
        // Id 7 matches the blog_id in Example, so an opened document gets the name "Travel" by
        // looking its id up in this list.
        app->Blogs = QJsonArray{QJsonObject{{"id", "7"}, {"name", "Travel"}}};
        // Both replacements capture this fixture, so TearDown has to reset them before the fixture
        // is destroyed.
        EntryEditors::GetPrompts().ChooseFile = [this](QWidget*) { return chosen; };
        EntryEditors::GetPrompts().Beep = [this] { ++beeps; };
    }

    void TearDown() override {
        // Hands the editors still listed to the base class's list, so a test need not keep track
        // of the ones it opened.
        for (QWidget* editor : app->ListedEditors())
            editors.append(qobject_cast<EditEntry*>(editor));
        WindowMenu()->RemoveAll();
        EntryEditors::ResetPrompts();
        EditorTest::TearDown();
    }

    QString File(const QString& name, const QByteArray& bytes) {
        return TestFiles::Write(dir.filePath(name), bytes);
    }

    static QByteArray Json(const QJsonObject& object) { return QJsonDocument(object).toJson(); }

    // QTextCursor returns a paragraph separator, not a newline, for a selection that spans lines,
    // so compare this with plain literals for one-line selections only.
    static QString Selected(const EditEntry* editor) {
        return editor->BodyArea()->textCursor().selectedText();
    }

    int Listed() const { return int(app->ListedEditors().size()); }
};

// Builds a complete entry document. The ids are JSON numbers, while the flags and everything in
// docSettings are strings, so opening one also exercises the conversion from text. The online
// argument is likewise the text "true" or "false", and together with the endpoint it decides
// whether the document is kept, detached or moved.
QJsonObject Example(const QString& endpoint, const QString& online) {
    return QJsonObject{{"vorn", QJsonObject{{"blog_id", 7},
                                            {"entry_id", 42},
                                            {"endpoint", endpoint},
                                            {"is_online", online},
                                            {"meta_saved", "true"},
                                            {"ogimage_url", "https://blog.example/og.png"},
                                            {"docSettings", QJsonObject{{"width", "1000"},
                                                                        {"left", "120"},
                                                                        {"top", "90"},
                                                                        {"height", "700"},
                                                                        {"colL", "0.6"},
                                                                        {"colR", "0.4"},
                                                                        {"ColH", "0.7"},
                                                                        {"toolBar", "false"},
                                                                        {"viewerMode", "HTML"}}}}},
                       {"entry", QJsonObject{{"id", 42},
                                             {"body", "# Travel notes\n\nFirst day."},
                                             {"more", "Extended text"},
                                             {"status", "Publish"},
                                             {"date", "2024-05-06T07:08:09+09:00"},
                                             {"permalink", "https://blog.example/travel.html"}}}};
}

} // namespace

TEST_F(EntryEditorsTest, NewEntryShowsTheTemplateWithItsTitleSelected) {
    EditEntry* first = EntryEditors::NewEntry(false);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->BodyArea()->toPlainText(), "# Title\n\n");
    EXPECT_EQ(Selected(first), "Title");
    // Position 2 is just past the "# " marker, so typing at once replaces the title and leaves the
    // heading in place.
    EXPECT_EQ(first->BodyArea()->textCursor().selectionStart(), 2);
    // Filling in the template must not count as an edit, or an untouched new entry would look
    // unsaved.
    EXPECT_FALSE(first->SaveChanges);
    EXPECT_FALSE(first->isWindowModified());
    EXPECT_TRUE(first->HTMLHeader.endsWith("<body>\n"));
    EXPECT_EQ(first->HTMLFooter, "\n</body>\n</html>");
    EXPECT_TRUE(QFileInfo(first->TemporaryFolder).isDir());
    EXPECT_EQ(first->ContentWidth(), 900);
    EXPECT_EQ(first->ContentHeight(), 640);
    EXPECT_FALSE(first->YMDField()->isHidden());
    EXPECT_FALSE(first->YMDField()->text().isEmpty());
    // The history starts with one entry, the text the editor opened with, which gives the first
    // Undo something to return to.
    EXPECT_EQ(first->Editing()->History().Count(), 1);
    ASSERT_EQ(Listed(), 1);
    EXPECT_EQ(WindowMenu()->Item(0)->Text(), "Title");
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no editor to step off, the position comes from the screen: 10 pixels in from the usable
    // left edge and 50 down.
    EXPECT_EQ(first->pos(), QPoint(screen->availableGeometry().left() + 10, 50));

    // The next one goes beside the active editor; a document's editor keeps
    // its date fields empty and hidden.
    app->ActiveWin = first;
    EditEntry* second = EntryEditors::NewEntry(true);
    EXPECT_EQ(second->pos(), first->pos() + QPoint(20, 20));
    EXPECT_TRUE(second->YMDField()->isHidden());
    EXPECT_TRUE(second->YMDField()->text().isEmpty());
    EXPECT_EQ(Listed(), 2);
}

// The window manager's activation of an editor opened a moment ago can come
// after a newer one opened: the next editor still steps off the newer one
// instead of landing on it.
TEST_F(EntryEditorsTest, ANewEditorNeverLandsOnAnotherOne) {
    EditEntry* first = EntryEditors::NewEntry(false);
    EditEntry* second = EntryEditors::NewEntry(false);
    EXPECT_EQ(second->pos(), first->pos() + QPoint(20, 20));
    app->ActiveWin = first; // the first one's late activation
    // With the first editor at x = left + 10 and y = 50, the second is at left + 30 and 70, and
    // the third must be at left + 50 and 90. Stepping off ActiveWin alone would put the third
    // exactly on the second.
    EditEntry* third = EntryEditors::NewEntry(false);
    EXPECT_EQ(third->pos(), second->pos() + QPoint(20, 20));
}

TEST_F(EntryEditorsTest, NewEntryFollowsTheEditorDefaults) {
    // The status is matched without regard to letter case and stored in its standard spelling, so
    // "publish" becomes "Publish". A value that is not accepted, such as "Pending" below, falls
    // back to "Draft".
    app->DefaultStatus = QStringLiteral("publish");
    app->EditorToolBarVisible = false;
    app->BlogName = QStringLiteral("Home");
    // The text before the opening marker becomes the header, the text after the closing marker the
    // footer, and the text between them the body. The CR LF pair inside does not reach the body,
    // so both pieces form one line and the title runs on to "Sub headingmore".
    app->EntryTemplate =
        QStringLiteral("<p>{{EditorArea}}## Sub heading\r\nmore{{/EditorArea}}</p>");
    EditEntry* editor = EntryEditors::NewEntry(false);
    EXPECT_EQ(editor->EntryStatus, "Publish");
    // A cache key identifies shared image data, so equal keys mean the button holds the very
    // picture PublishingIcon returns, not merely a similar one.
    EXPECT_EQ(editor->StatusOffButton()->Icon(0).cacheKey(), PublishingIcon().cacheKey());
    EXPECT_FALSE(editor->ToolBarVisible);
    EXPECT_TRUE(editor->YMDField()->isHidden()) << "the date fields go with the toolbar row";
    EXPECT_EQ(editor->BodyArea()->toPlainText(), "## Sub headingmore");
    // The heading marks are dropped from the title. The trailing [*] is Qt's placeholder for the
    // modified mark and stays in the string that windowTitle returns.
    EXPECT_EQ(editor->windowTitle(), "Sub headingmore - Home[*]");
    EXPECT_EQ(editor->HTMLHeader, "<p>");
    EXPECT_EQ(editor->HTMLFooter, "</p>");

    app->DefaultStatus = QStringLiteral("Pending");
    EXPECT_EQ(EntryEditors::NewEntry(false)->EntryStatus, "Draft");
}

// The title follows the first line when the whole text is replaced, by
// typing over Select All or by Cut and Paste, as the Window menu does.
TEST_F(EntryEditorsTest, TheTitleFollowsATextReplacedAsAWhole) {
    app->BlogName = QStringLiteral("Second");
    EditEntry* editor = EntryEditors::NewEntry(false);
    ASSERT_NE(editor, nullptr);
    QPlainTextEdit* body = editor->BodyArea();
    // The cases run in order on one editor, so the second replaces the text the first one typed.
    // The first leaves a plain line and the second a heading, and both must give a title without
    // marks.
    const struct {
        const char* Name;
        std::function<void()> Replace;
        const char* Title;
    } cases[] = {{"typed over Select All",
                  [body] {
                      body->selectAll();
                      QTest::keyClicks(body, QStringLiteral("New name"));
                  },
                  "New name"},
                 {"cut and pasted",
                  [body] {
                      body->selectAll();
                      body->cut();
                      // The clipboard is filled after the cut, because cutting puts the old text
                      // there and would overwrite it.
                      QGuiApplication::clipboard()->setText(QStringLiteral("# Pasted name"));
                      body->paste();
                  },
                  "Pasted name"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        body->setFocus();
        c.Replace();
        EXPECT_EQ(editor->windowTitle(), QString::fromLatin1(c.Title) + " - Second[*]");
        // The menu text is read only after EnableMenuItems has run. The editor's item is the last
        // one, and it shows the title without the blog name.
        app->EnableMenuItems();
        MenuItem* item = WindowMenu()->Item(WindowMenu()->Count() - 1);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Text(), QString::fromLatin1(c.Title));
    }
}

TEST_F(EntryEditorsTest, FileOpenTakesTextAndEntryDocumentsAndBeepsOtherwise) {
    struct Case {
        const char* Name;
        bool Opens;
    };
    // A name without a suffix counts as text, so README opens. The refused names show that neither
    // a picture nor an .xhtml page is taken.
    for (const Case& c :
         {Case{"notes.txt", true}, Case{"entry.md", true}, Case{"README", true},
          Case{"data.json", true}, Case{"photo.png", false}, Case{"page.xhtml", false}}) {
        const QString name = QString::fromLatin1(c.Name);
        // A .json file has to hold a real entry document to open. It uses the current endpoint, so
        // no message about another server appears and the prompt list can be checked as empty
        // after the loop.
        const QByteArray bytes = name.endsWith(".json")
                                     ? Json(Example(kHere, "false"))
                                     : QByteArray("# From ") + c.Name + "\nbody\n";
        chosen = File(name, bytes);
        const int before = Listed();
        const int beepsBefore = beeps;
        // FileOpen returns true for an opened file, a refused one and a cancelled dialog alike, so
        // the outcome has to be read from the editor count and the beeps.
        EXPECT_TRUE(EntryEditors::FileOpen());
        EXPECT_EQ(Listed(), before + (c.Opens ? 1 : 0)) << c.Name;
        EXPECT_EQ(beeps, beepsBefore + (c.Opens ? 0 : 1)) << c.Name;
        if (!c.Opens)
            continue;
        // A newly opened editor is the last in the list.
        auto* editor = qobject_cast<EditEntry*>(app->ListedEditors().last());
        EXPECT_EQ(editor->SavedFile, chosen);
        EXPECT_EQ(editor->windowFilePath(), chosen);
        EXPECT_FALSE(editor->SaveChanges);
        EXPECT_EQ(editor->BodyArea()->textCursor().position(), 0);
        EXPECT_EQ(editor->Editing()->History().Count(), 1);
        if (!name.endsWith(".json")) {
            EXPECT_EQ(editor->BodyArea()->toPlainText(), QString::fromUtf8(bytes));
        }
    }
    EXPECT_TRUE(prompts.isEmpty()) << "a refused file only beeps";

    // A document already shown comes to the front; no second editor.
    const int before = Listed();
    chosen = dir.filePath("entry.md");
    EXPECT_TRUE(EntryEditors::FileOpen());
    // The extra "/./" spells the same file differently, so the check for an open document has to
    // compare the files meant and not the raw strings.
    EntryEditors::OpenDocument(dir.path() + "/./entry.md");
    EXPECT_EQ(Listed(), before);
    // A cancelled dialog does nothing.
    chosen.clear();
    EXPECT_TRUE(EntryEditors::FileOpen());
    EXPECT_EQ(Listed(), before);
}

TEST_F(EntryEditorsTest, EntryDocumentOpensWithEverythingItKeeps) {
    const QString path = File("travel.json", Json(Example(kHere, "true")));
    EditEntry* editor = EntryEditors::OpenEntryFile(path);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(editor->BodyArea()->toPlainText(), "# Travel notes\n\nFirst day.");
    EXPECT_EQ(editor->MoreArea()->toPlainText(), "Extended text");
    EXPECT_EQ(editor->EntryStatus, "Publish");
    EXPECT_EQ(editor->StatusBevelButton()->Picture().cacheKey(), PublishingIcon().cacheKey());
    EXPECT_EQ(editor->YMDField()->text(), "2024-05-06");
    EXPECT_EQ(editor->HMSField()->text(), "07:08:09");
    EXPECT_EQ(editor->EntryID, 42);
    EXPECT_EQ(editor->BlogID, 7);
    EXPECT_EQ(editor->BlogName, "Travel");
    EXPECT_TRUE(editor->IsOnline);
    EXPECT_TRUE(editor->MetadataSaved);
    EXPECT_EQ(editor->OGImageURL, "https://blog.example/og.png");
    // The entry's JSON is kept whole on the editor, so a field without a widget of its own, such
    // as the permalink, is still there after opening.
    EXPECT_EQ(editor->EntryJSON.toObject()["permalink"].toString(),
              "https://blog.example/travel.html");
    // 1000 x 700 as far as the screen of the tests has room for it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The width gives way to the screen less 8 pixels but does not drop below 800. A usable width
    // of 1920 gives 1000, 900 gives 892, and 640 still gives 800.
    EXPECT_EQ(editor->ContentWidth(), qBound(800, screen.width() - 8, 1000)) << screen.width();
    EXPECT_EQ(editor->ContentHeight(), 700) << screen.height();
    EXPECT_DOUBLE_EQ(editor->LeftCol, 0.6);
    EXPECT_DOUBLE_EQ(editor->EditorUpperCol, 0.7);
    EXPECT_EQ(editor->ViewerMode, "HTML");
    EXPECT_TRUE(editor->HTMLViewButton()->Selected(0));
    EXPECT_FALSE(editor->HTMLArea()->isHidden());
    EXPECT_FALSE(editor->ToolBarVisible);
    EXPECT_TRUE(editor->YMDField()->isHidden()) << "hidden with the toolbar row";
    EXPECT_FALSE(editor->SaveChanges);
    // Body and extended text have separate histories, each starting with the loaded text. Position
    // is -1 while no Undo has been made.
    ASSERT_EQ(editor->Editing()->History().Count(), 1);
    EXPECT_EQ(editor->Editing()->History().At(0).Text, editor->BodyArea()->toPlainText());
    ASSERT_EQ(editor->Editing()->HistoryMore().Count(), 1);
    EXPECT_EQ(editor->Editing()->HistoryMore().At(0).Text, editor->MoreArea()->toPlainText());
    EXPECT_EQ(editor->Editing()->History().Position(), -1);
    EXPECT_EQ(editor->windowTitle(), "Travel notes - Travel[*]");

    // Saved again, it writes what it read.
    const QJsonObject saved =
        QJsonDocument::fromJson(
            EntryDocument::Write(EntryEditors::SaveStateOf(*editor, "2024-05-06T07:08:09+09:00")))
            .object();
    const QJsonObject vorn = saved["vorn"].toObject();
    EXPECT_EQ(vorn["is_online"].toString(), "true");
    EXPECT_EQ(vorn["entry_id"].toInt(), 42);
    EXPECT_EQ(vorn["blog_id"].toInt(), 7);
    EXPECT_EQ(vorn["endpoint"].toString(), kHere);
    EXPECT_EQ(saved["entry"].toObject()["more"].toString(), "Extended text");
}

TEST_F(EntryEditorsTest, DocumentOfAnotherServerIsDetachedOrMovedWithAMessage) {
    // An online document of another server is detached: the editor has no API settings, both ids
    // are 0 and uploading is off. This keeps it from changing an unrelated entry that happens to
    // have the same id on the current server.
    EditEntry* online = EntryEditors::OpenEntryFile(File("a.json", Json(Example(kThere, "true"))));
    ASSERT_NE(online, nullptr);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].Message, AppTexts::kMessageAPIChanged());
    EXPECT_TRUE(prompts[0].Caution);
    EXPECT_EQ(prompts[0].Parent, online);
    EXPECT_TRUE(online->APISettings.isNull());
    EXPECT_EQ(online->EntryID, 0);
    EXPECT_EQ(online->BlogID, 0);
    EXPECT_FALSE(online->Uploadable);
    EXPECT_EQ(online->SaveControls()->Icon(1).cacheKey(), DeployIconInVisible().cacheKey());
    // A save still writes back the server link it came with.
    const EntryDocument::Link link = EntryEditors::SaveLink(*online);
    EXPECT_EQ(link.Endpoint, kThere);
    EXPECT_EQ(link.BlogID, 7);
    EXPECT_EQ(link.EntryID, 42);
    EXPECT_TRUE(link.IsOnline);

    // A document that was not online is moved instead. It takes the current endpoint and blog 3
    // from the app's defaults, and its entry id 42 is dropped, so it stands as a new entry here.
    EditEntry* offline =
        EntryEditors::OpenEntryFile(File("b.json", Json(Example(kThere, "false"))));
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[1].Message, AppTexts::kMessageAPIChangedBut());
    EXPECT_EQ(offline->APISettings.toObject()["Endpoint"].toString(), kHere);
    EXPECT_EQ(offline->EntryID, 0) << "never an id that could update an entry of this server";
    EXPECT_EQ(offline->BlogID, 3);
    EXPECT_EQ(EntryEditors::SaveLink(*offline).Endpoint, kHere);
}

// Close All while the message about the other server is up closes the new
// editor for good: the opening does not bring it back after the box.
TEST_F(EntryEditorsTest, AnEditorClosedUnderItsFirstMessageStaysClosed) {
    // The two values lead to different messages, the detaching one and the moving one, and closing
    // under either must have the same result.
    for (const char* online : {"true", "false"}) {
        SCOPED_TRACE(online);
        const QString path = File(QStringLiteral("moved-%1.json").arg(QLatin1String(online)),
                                  Json(Example(kThere, QLatin1String(online))));
        RealBoxes boxes;
        // The callback runs while the message box is up, that is, inside OpenEntryFile. The
        // opening code therefore has to notice that its editor was closed before it goes on, and
        // returns null.
        boxes.WhenUp([this](QMessageBox*) { app->_FileCloseAll_Action(); });
        EXPECT_EQ(EntryEditors::OpenEntryFile(path), nullptr);
        ASSERT_EQ(boxes.Seen.size(), 1);
        // Objects released with deleteLater are destroyed only when their deferred delete event is
        // delivered. Sending these events now makes the checks below see the final state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Listed(), 0);
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<EditEntry*>(top) && top->isVisible())
                << "a closed editor is on the screen again";
    }
}

TEST_F(EntryEditorsTest, DocumentsThatCannotBeOpenedLeaveNoEditor) {
    QJsonObject noEntryID = Example(kHere, "true");
    // Reading a nested object from QJsonObject yields a copy, so each changed level has to be put
    // back into its parent or the removal is lost.
    QJsonObject vorn = noEntryID["vorn"].toObject();
    vorn.remove("entry_id");
    noEntryID["vorn"] = vorn;
    QJsonObject lacking = Example(kHere, "true");
    vorn = lacking["vorn"].toObject();
    QJsonObject settings = vorn["docSettings"].toObject();
    settings.remove("colR");
    vorn["docSettings"] = settings;
    lacking["vorn"] = vorn;
    // The files fail at different depths: unreadable JSON, a wrong top level, a missing vorn,
    // entry_id or colR, and a body or date of the wrong type. The lone byte E9 in latin1.md is not
    // valid UTF-8, and missing.md is never written.
    const QString files[] = {
        File("empty.json", ""),
        File("broken.json", "{\"vorn\": "),
        File("array.json", "[]"),
        File("novorn.json", "{\"entry\": {}}"),
        File("noid.json", Json(noEntryID)),
        File("lacking.json", Json(lacking)),
        File("bodylist.json", R"({"vorn": {"entry_id": 0}, "entry": {"body": ["x"]}})"),
        File("datenumber.json", R"({"vorn": {"entry_id": 0}, "entry": {"date": 12345}})"),
        File("latin1.md", "caf\xe9"),
        dir.filePath("missing.md"),
    };
    for (const QString& path : files) {
        // Cleared for each file so that the one prompt expected belongs to this path and can be
        // read at index 0.
        prompts.clear();
        EXPECT_EQ(EntryEditors::OpenEntryFile(path), nullptr) << path.toStdString();
        ASSERT_EQ(prompts.size(), 1) << path.toStdString();
        EXPECT_TRUE(prompts[0].Message.contains(path));
        EXPECT_FALSE(prompts[0].Explanation.isEmpty());
        EXPECT_TRUE(prompts[0].Caution);
    }
    EXPECT_EQ(Listed(), 0);
    EXPECT_TRUE(editors.isEmpty());
}

// Sizes and places a document holds are kept to the screen: a window that is
// never shown, or whose title bar cannot be reached, opens where it can be used.
TEST_F(EntryEditorsTest, ADocumentsWindowIsHeldToTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* Left;
        const char* Top;
        const char* Width;
        const char* Height;
    };
    // The first height is beyond the range of a 32-bit int, so reading it must not wrap round or
    // fail. The other rows push the window off the top left and off the bottom right, the last
    // with an oversized width as well.
    const Case cases[] = {{"100", "100", "800", "99999999999"},
                          {"-5000", "-5000", "800", "400"},
                          {"99999", "99999", "99999", "400"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Left) + "," + c.Top + " " + c.Width + "x" + c.Height);
        QJsonObject document = Example(kHere, "true");
        QJsonObject vorn = document["vorn"].toObject();
        QJsonObject settings = vorn["docSettings"].toObject();
        settings["left"] = c.Left;
        settings["top"] = c.Top;
        settings["width"] = c.Width;
        settings["height"] = c.Height;
        vorn["docSettings"] = settings;
        document["vorn"] = vorn;
        EditEntry* editor = EntryEditors::OpenEntryFile(File("far.json", Json(document)));
        ASSERT_NE(editor, nullptr);
        editors.append(editor);
        EXPECT_TRUE(screen.contains(editor->geometry().topLeft()))
            << editor->x() << "," << editor->y();
        EXPECT_LE(editor->ContentHeight(), screen.height());
        // The minimum width of 800 wins over the screen, so on a narrower screen the window may be
        // wider than it.
        EXPECT_LE(editor->ContentWidth(), qMax(800, screen.width()));
        // Every round writes the same far.json, so this editor goes before the next round opens
        // that path again.
        delete editor;
    }
    // A place and size that fit stay as the document says.
    QJsonObject document = Example(kHere, "true");
    QJsonObject vorn = document["vorn"].toObject();
    QJsonObject settings = vorn["docSettings"].toObject();
    settings["left"] = "0";
    settings["top"] = "44";
    settings["width"] = "800";
    settings["height"] = "300";
    vorn["docSettings"] = settings;
    document["vorn"] = vorn;
    EditEntry* editor = EntryEditors::OpenEntryFile(File("fits.json", Json(document)));
    ASSERT_NE(editor, nullptr);
    editors.append(editor);
    EXPECT_EQ(editor->ContentWidth(), 800);
    EXPECT_EQ(editor->ContentHeight(), 300);
}

TEST_F(EntryEditorsTest, UndoRightAfterOpeningKeepsTheLoadedText) {
    EditEntry* editor = EntryEditors::OpenEntryFile(File("undo.md", "# Loaded\n\ntext\n"));
    ASSERT_NE(editor, nullptr);
    MarkdownEditing* editing = editor->Editing();
    ASSERT_NE(editing, nullptr);
    EXPECT_EQ(editing->History().Count(), 1);
    // Only the loaded text is in the history, so Undo has no earlier step and must not fall back
    // to an empty body or to the template.
    editing->_EditUndo_Action();
    EXPECT_EQ(editor->BodyArea()->toPlainText(), "# Loaded\n\ntext\n");
    EXPECT_EQ(editor->BodyArea()->textCursor().position(), 0);
}

// Typing into a new editor's body, then Undo, typing and Redo: one Undo takes
// back the last run of typing, and no key after it loses more than that run.
TEST_F(EntryEditorsTest, OneUndoTakesBackTheLastRunOfTypingOnly) {
    EditEntry* editor = EntryEditors::NewEntry(false);
    ASSERT_NE(editor, nullptr);
    MarkdownEditing* editing = editor->Editing();
    QPlainTextEdit* body = editor->BodyArea();
    body->setFocus();
    // Focus arrives through the event loop, and the typing must not start before the body has it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == body; }))
        << "the body area never took the focus";
    // Moves to the end and drops the selection of "Title", which the first key would otherwise
    // replace.
    QTest::keyClick(body, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(body, "First paragraph.");
    QTest::keyClick(body, Qt::Key_Return);
    QTest::keyClick(body, Qt::Key_Return);
    QTest::keyClicks(body, "Second paragraph");
    const QString typed = "# Title\n\nFirst paragraph.\n\nSecond paragraph";
    ASSERT_EQ(body->toPlainText(), typed);
    // The timer is still running, so the last run of typing is open when the Undo comes and has to
    // be recorded first.
    EXPECT_TRUE(editing->TypingPause().isActive());

    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    // Only "paragraph" goes and "Second " stays, so a run covers the last word and not the whole
    // line.
    EXPECT_EQ(body->toPlainText(), "# Title\n\nFirst paragraph.\n\nSecond ");
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(body->toPlainText(), typed);
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClicks(body, "x"); // what the Undo took back is gone, nothing more
    // Typing after an Undo discards the steps that could be redone, so this Redo changes nothing
    // and "paragraph" does not return.
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(body->toPlainText(), "# Title\n\nFirst paragraph.\n\nSecond x");

    // The pause timer ends a run: what follows it is a step of its own.
    QMetaObject::invokeMethod(&editing->TypingPause(), "timeout");
    QTest::keyClicks(body, "yz");
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(body->toPlainText(), "# Title\n\nFirst paragraph.\n\nSecond x");
    // So does a move of the caret, and the step comes back with it.
    QTest::keyClick(body, Qt::Key_Home);
    QTest::keyClicks(body, "A");
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(body->toPlainText(), "# Title\n\nFirst paragraph.\n\nSecond x");
    // The caret returns to the start of the last line, where the "A" was typed. The last newline
    // is at index 26, so the expected position is 27.
    EXPECT_EQ(body->textCursor().position(), body->toPlainText().lastIndexOf('\n') + 1);
}

// A document's editor renders its own text first: a render of the template
// before it would load a page into the viewer only to load another after it.
// A new entry renders its template.
TEST_F(EntryEditorsTest, TheFirstRenderIsOfTheTextTheEditorOpensWith) {
    QStringList converted; // the Markdown of each render, in order
    // Stands in for the real converter. It records the Markdown file it is given and returns a
    // fixed page, so the test depends on the order of renders and not on any converted HTML.
    app->EntryPoints.MarkdownToHTML = [&converted](const ConversionSource& source) {
        QFile file(source.Path);
        file.open(QIODevice::ReadOnly);
        converted << QString::fromUtf8(file.readAll());
        return ConversionResult{true, QStringLiteral("<p>page</p>"), {}};
    };
    QJsonObject inWebView = Example(kHere, "true");
    QJsonObject vorn = inWebView["vorn"].toObject();
    QJsonObject settings = vorn["docSettings"].toObject();
    // Example asks for the HTML view, and this case needs the document to open in the web view.
    settings["viewerMode"] = "WebKit";
    vorn["docSettings"] = settings;
    inWebView["vorn"] = vorn;
    const struct {
        const char* Name;
        // Opening is wrapped in a function so that it happens inside the loop, after the list of
        // renders has been cleared.
        std::function<EditEntry*()> Open;
        QString First;
    } cases[] = {
        {"Markdown document",
         [&] { return EntryEditors::OpenEntryFile(File("notes.md", "# Notes\n\nbody")); },
         "# Notes\n\nbody"},
        {"entry document",
         [&] { return EntryEditors::OpenEntryFile(File("e.json", Json(inWebView))); },
         "# Travel notes\n\nFirst day."},
        {"new entry", [] { return EntryEditors::NewEntry(false); },
         MarkdownText::GetTemplate(app->EntryTemplate).at(1)},
    };
    for (const auto& c : cases) {
        converted.clear();
        EditEntry* editor = c.Open();
        ASSERT_NE(editor, nullptr) << c.Name;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !converted.isEmpty() && !editor->InPreview; }, 10000))
            << c.Name << ": nothing was rendered";
        EXPECT_EQ(converted.first(), c.First) << c.Name;
    }
}

TEST_F(EntryEditorsTest, HandedOverOwnDocumentsOpenOrComeForward) {
    const QString path = File("handed.md", "# Handed over\n");
    app->Event_OpenDocument(path);
    ASSERT_EQ(Listed(), 1);
    // Handing over the same path again must bring the open editor forward, so the count stays at
    // 1.
    app->Event_OpenDocument(path);
    EXPECT_EQ(Listed(), 1);
    // A file of the same name in another letter case is another file here.
    const QString other = File("HANDED.md", "# Other\n");
    app->Event_OpenDocument(other);
    EXPECT_EQ(Listed(), 2);
}
