// The editor's local save, its close questions, its status controls and its
// date reset, against the real App object. The save dialog and the message
// boxes are seams; files go to a temporary folder.

#include "tests/editor/EditorFixture.h"

#include "app/FileTypes.h"
#include "editor/DocumentSave.h"
#include "editor/EditEntryWidgets.h"
#include "editor/EntryEditors.h"
#include "settings/AppSettings.h"
#include "settings/FileHelpers.h"
#include "settings/RecentItems.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/Printers.h"
#include "tests/support/TestFiles.h"
#include "texts/Pictures.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/xattr.h>

namespace {

// Puts recorders in place of the save dialog and the settings panel. A test loads dialogAnswer and
// answer, acts on an editor, and then compares dialogs, panels, prompts and the files in dir with
// what it expects.
class SaveTest : public EditorTest {
protected:
    QTemporaryDir dir;
    QStringList dialogs;      // what each save dialog offered
    QStringList dialogAnswer; // one per dialog; "" or none cancels
    QStringList panels;       // settings panels asked for

    void SetUp() override {
        EditorTest::SetUp();
        // The default template spells a line break as a backslash and an n; they become real line
        // breaks before the app gets the template.
        QString entryTemplate = AppSettings::DefaultEntryTemplate();
        app->EntryTemplate = entryTemplate.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        app->SaveFileExtension = QStringLiteral(".json");
        DocumentSave::SaveDialog() = [this](QWidget*, const QString& suggested,
                                            DocumentSave::Format) {
            dialogs << suggested;
            // Each dialog uses up one answer, so a test that expects two dialogs has to load two.
            // With the list empty, the dialog counts as cancelled.
            return dialogAnswer.isEmpty() ? QString() : dialogAnswer.takeFirst();
        };
        app->EntryPoints.ShowPreferencesPanel = [this](const QString& panel) { panels << panel; };
    }
    void TearDown() override {
        // The function set in SetUp() holds this fixture's address. One that captures nothing
        // takes its place, so a dialog opened after the test cannot reach a destroyed object.
        DocumentSave::SaveDialog() = [](QWidget*, const QString&, DocumentSave::Format) {
            return QString();
        };
        // Editors the app still lists join the fixture's list before the base TearDown() runs, so
        // one that a test opened and did not append itself is in it too.
        for (QWidget* editor : app->ListedEditors())
            editors.append(qobject_cast<EditEntry*>(editor));
        WindowMenu()->RemoveAll();
        EditorTest::TearDown();
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // An editor with unsaved text and a fixed date, its change marks set by hand so that a test
    // can see whether a save clears them. The first line of the body supplies the title: "Hello"
    // is why the tests expect the name Hello.json and the questions about "Hello".
    EditEntry* Typed(const QString& body = QStringLiteral("Hello\n\nSome *text*")) {
        EditEntry* editor = MakeEditor();
        editor->BodyArea()->setPlainText(body);
        editor->MoreArea()->setPlainText("More é");
        editor->YMDField()->setText("2014-10-08");
        editor->HMSField()->setText("09:05:00");
        editor->SaveChanges = true;
        editor->setWindowModified(true);
        app->IsActiveEditorSaveChanged = true;
        return editor;
    }

    // A file that is missing or not valid JSON gives an empty object, so the comparisons that
    // follow fail instead of crashing.
    static QJsonObject ReadJson(const QString& path) {
        return QJsonDocument::fromJson(TestFiles::Read(path)).object();
    }
    static bool Recent(const QString& path) {
        for (const SettingsStore::RecentItem& item : SettingsStore::RecentItemEntries())
            if (item.TargetPath == path)
                return true;
        return false;
    }
};

} // namespace

// Saves an entry with every field filled, checks the marks and the JSON written, and then loads
// the file again to compare the fields with what was typed.
TEST_F(SaveTest, EntryDocumentRoundTripsThroughTheLoader) {
    EditEntry* editor = Typed();
    editor->APISettings = QJsonObject{{"Endpoint", app->Endpoint}};
    // A member that is set only on the entry object, to show that the save adds the fields to this
    // object and does not start a new one.
    editor->EntryJSON = QJsonObject{{"keywords", "kept"}};
    editor->_FileStatusFuture_Action();
    editor->show();
    editor->move(10, 30);
    const int height = editor->ContentHeight();
    // The name is given without an ending. With the setting at .json the save has to add it, so
    // the file expected below is Hello.json.
    dialogAnswer = {Path("Hello")};

    ASSERT_TRUE(editor->_FileSave_Action());

    const QString file = Path("Hello.json");
    EXPECT_EQ(dialogs, QStringList{"Hello.json"});
    EXPECT_TRUE(prompts.isEmpty()) << prompts.size(); // no hint, no error box
    EXPECT_EQ(editor->SavedFile, file);
    EXPECT_FALSE(editor->SaveChanges);
    EXPECT_FALSE(editor->isWindowModified());
    EXPECT_FALSE(app->IsActiveEditorSaveChanged);
    EXPECT_EQ(editor->windowFilePath(), file);
    EXPECT_TRUE(Recent(file));

    const QJsonObject document = ReadJson(file);
    const QJsonObject vorn = document.value("vorn").toObject();
    const QJsonObject entry = document.value("entry").toObject();
    EXPECT_EQ(vorn.value("endpoint"), app->Endpoint);
    EXPECT_EQ(vorn.value("entry_id"), 0);
    // The word in a string, not a JSON boolean. QJsonValue compares types as well, so writing a
    // real false would fail here; the same goes for the window numbers below, which are strings
    // too.
    EXPECT_EQ(vorn.value("is_online"), "false");
    const QJsonObject settings = vorn.value("docSettings").toObject();
    // A window manager may ignore move(), and then the numbers say nothing. At y 30 the saved top
    // is 30 + 14 = 44 and the saved height is 14 less than ContentHeight(), so top plus height
    // still comes to 30 plus the content height.
    if (editor->y() == 30) { // where the platform placed it as asked
        EXPECT_EQ(settings.value("top"), "44");
        EXPECT_EQ(settings.value("height"), QString::number(height - 14));
    }
    EXPECT_EQ(entry.value("keywords"), "kept");
    EXPECT_EQ(entry.value("status"), "Future");
    EXPECT_EQ(entry.value("body"), "Hello\n\nSome *text*");
    EXPECT_EQ(entry.value("more"), "More é");
    EXPECT_TRUE(entry.value("date").toString().startsWith("2014-10-08T09:05:00"))
        << entry.value("date").toString();
    // The members stay on the editor's own entry object.
    EXPECT_EQ(editor->EntryJSON.toObject().value("status"), "Future");

    char creator[16] = {};
    const ssize_t length = getxattr(file.toLocal8Bit().constData(), FileTypes::kCreatorAttribute,
                                    creator, sizeof creator);
    // A file system without extended attributes reports ENOTSUP, and the check is skipped. After
    // any other error length is -1, which is raised to 0, so the comparison sees an empty value
    // and fails. The length is passed on because getxattr() adds no terminating zero.
    if (length >= 0 || errno != ENOTSUP) {
        EXPECT_EQ(QByteArray(creator, int(std::max<ssize_t>(length, 0))), "VORN");
    }

    EditEntry* reopened = EntryEditors::OpenEntryFile(file);
    ASSERT_NE(reopened, nullptr);
    editors.append(reopened);
    EXPECT_EQ(reopened->BodyArea()->toPlainText(), "Hello\n\nSome *text*");
    EXPECT_EQ(reopened->MoreArea()->toPlainText(), "More é");
    EXPECT_EQ(reopened->EntryStatus, "Future");
    EXPECT_EQ(reopened->YMDField()->text(), "2014-10-08");
    EXPECT_EQ(reopened->HMSField()->text(), "09:05:00");
}

TEST_F(SaveTest, WithoutSettingsOrClientTheDateIsStillSaved) {
    EditEntry* editor = Typed();
    // With neither settings nor an entry object, the save has to build the entry from the fields
    // alone: four members and an empty endpoint.
    editor->APISettings = QJsonValue();
    editor->EntryJSON = QJsonValue();
    dialogAnswer = {Path("a.json")};
    editor->_FileSave_Action();
    EXPECT_TRUE(prompts.isEmpty());
    const QJsonObject document = ReadJson(Path("a.json"));
    EXPECT_EQ(document.value("vorn").toObject().value("endpoint"), "");
    const QJsonObject entry = document.value("entry").toObject();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical, whatever order
    // the save inserts them in.
    EXPECT_EQ(QStringList(entry.keys()), (QStringList{"body", "date", "more", "status"}));
    // The offset depends on the time zone of the machine, so any is accepted:
    // 2014-10-08T09:05:00+09:00 passes, while the same time without an offset does not.
    EXPECT_TRUE(entry.value("date").toString().contains(
        QRegularExpression("^2014-10-08T09:05:00[+-]\\d\\d:\\d\\d$")))
        << entry.value("date").toString();
}

TEST_F(SaveTest, MarkdownSaveShowsTheHintAndWritesTheBodyAlone) {
    app->SaveFileExtension = QStringLiteral(".md");
    // The body begins with an empty line and so gives no title, which is why the name offered is
    // Untitled.md. The editor also holds "More é", and the exact comparison of the file shows that
    // this text is left out.
    EditEntry* editor = Typed("\nNo title");
    dialogAnswer = {Path("Untitled.md")};
    answer = "OK";
    editor->_FileSave_Action();
    // ASSERT and not EXPECT, because prompts[0] is read next and has to exist.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].Message, AppTexts::kMessageNotJSON());
    EXPECT_EQ(prompts[0].AlternateCaption, "Show Editor Settings");
    EXPECT_EQ(dialogs, QStringList{"Untitled.md"});
    EXPECT_EQ(TestFiles::Read(Path("Untitled.md")), QByteArray("\nNo title"));

    // Show Editor Settings: the Entry panel, and nothing written.
    editor->BodyArea()->setPlainText("changed");
    // Marked again after the save that succeeded, so that the check below can tell that a save
    // given up at the hint leaves the mark standing.
    editor->SaveChanges = true;
    answer = "Show Editor Settings";
    editor->_FileSave_Action();
    EXPECT_EQ(panels, QStringList{"EntryToolButton"});
    EXPECT_EQ(TestFiles::Read(Path("Untitled.md")), QByteArray("\nNo title"));
    EXPECT_TRUE(editor->SaveChanges);

    // Cancel, or Escape (no button), cancels: the document keeps its text.
    for (const char* pressed : {"Cancel", ""}) {
        answer = pressed;
        editor->_FileSave_Action();
        EXPECT_EQ(TestFiles::Read(Path("Untitled.md")), QByteArray("\nNo title")) << pressed;
        EXPECT_TRUE(editor->SaveChanges);
    }
}

// Save As honours the ending chosen in the dialog: the setting is only the
// format offered first.
TEST_F(SaveTest, SaveAsWritesTheFormatOfTheNameChosen) {
    EditEntry* editor = Typed();
    dialogAnswer = {Path("chosen.md")};
    ASSERT_TRUE(editor->SaveFile(true));
    EXPECT_EQ(dialogs, QStringList{"Hello.json"});
    // The Markdown hint belongs to the setting and not to the file: here the setting is .json, and
    // choosing a name that ends in .md brings up no question.
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(editor->SavedFile, Path("chosen.md"));
    EXPECT_EQ(TestFiles::Read(Path("chosen.md")), QByteArray("Hello\n\nSome *text*"));
    EXPECT_FALSE(QFileInfo::exists(Path("chosen.json")));
    EXPECT_FALSE(editor->SaveChanges);
}

TEST_F(SaveTest, AFailedWriteSaysWhereAndWhyAndKeepsTheMarks) {
    // A plain file stands where the path needs a folder, so the write fails for every user, even
    // for root, whom folder permissions would not stop.
    TestFiles::Write(Path("file"), "not a folder");
    EditEntry* editor = Typed();
    dialogAnswer = {Path("file/sub/x.json")};
    EXPECT_FALSE(editor->SaveFile(false));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].Message.contains(Path("file/sub/x.json"))) << prompts[0].Message;
    EXPECT_FALSE(prompts[0].Explanation.isEmpty());
    // After a failed write the editor must look as it did before: still marked as changed, with no
    // file of its own and nothing in the recent items. If a mark were cleared here, closing could
    // drop the text without a question.
    EXPECT_TRUE(editor->SaveChanges);
    EXPECT_TRUE(editor->isWindowModified());
    EXPECT_TRUE(editor->SavedFile.isEmpty());
    EXPECT_FALSE(Recent(Path("file/sub/x.json")));
}

// A full disk or a folder without permission: the message says which, in words.
TEST_F(SaveTest, AFailedWriteSaysWhyInWords) {
    const struct {
        int Error;
        QString Reason;
    } cases[] = {{ENOSPC, AppTexts::kReasonNoSpace()}, {EACCES, AppTexts::kReasonNoPermission()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Error);
        // Each round expects exactly one message, so those of the round before have to go first.
        prompts.clear();
        SettingsStore::FailWritesForTest(Path(QString()), c.Error);
        EditEntry* editor = Typed();
        dialogAnswer = {Path("x.json")};
        EXPECT_FALSE(editor->SaveFile(false));
        // The forced error is lifted right after the save and before the checks. ASSERT_EQ leaves
        // the test when it fails, and would otherwise leave the error in force for the tests that
        // follow.
        SettingsStore::FailWritesForTest(QString(), 0);
        ASSERT_EQ(prompts.size(), 1) << prompts.last().Message.toStdString();
        EXPECT_TRUE(prompts[0].Message.contains(Path("x.json"))) << prompts[0].Message;
        EXPECT_EQ(prompts[0].Explanation, c.Reason);
        EXPECT_TRUE(editor->SaveChanges);
    }
}

TEST_F(SaveTest, CloseQuestionsForEveryStateAndAtQuit) {
    const QString saveNew = "Do you want to keep this new document \"Hello\"?";
    const QString saveChanges = "Save changes for this entry \"Hello\" before closing?";
    const QString toServer =
        "Save changes for this entry \"Hello\" to Movable Type before closing?";
    const QString both =
        "Save changes for this entry \"Hello\" to Movable Type and to its document before closing?";
    // Sync, Online and Changes set SyncOnline, SaveChangesOnline and SaveChanges; Doc says whether
    // the editor has a saved file. All four true gives one question that covers server and
    // document. With Changes false only the server is asked about. The last row is linked to the
    // server, with nothing unsent and no document, so it closes without a question although
    // SaveChanges is set.
    const struct {
        bool Sync, Online, Doc, Changes;
        QStringList Asked; // answered with Don't Save: the window closes after them
    } rows[] = {
        {false, false, false, true, {saveNew}}, {false, false, true, true, {saveChanges}},
        {false, false, true, false, {}},        {true, false, true, true, {saveChanges}},
        {true, true, false, true, {toServer}},  {true, true, true, true, {both}},
        {true, true, true, false, {toServer}},  {true, false, false, true, {}},
    };
    answer = "Don't Save";
    for (const auto& row : rows) {
        QPointer<EditEntry> editor = Typed();
        editor->SyncOnline = row.Sync;
        editor->SaveChangesOnline = row.Online;
        editor->SavedFile = row.Doc ? Path("doc.json") : QString();
        editor->SaveChanges = row.Changes;
        editor->show();
        prompts.clear();
        EXPECT_TRUE(editor->close());
        EXPECT_EQ(seam.Messages(), row.Asked) << row.Sync << row.Online << row.Doc << row.Changes;
        // close() leaves the deletion to the event loop, which is not running here. Sending the
        // deferred deletes by hand destroys the editor now, and the QPointer turns null to prove
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(editor.isNull());
    }
    EXPECT_FALSE(QFileInfo::exists(Path("doc.json"))); // Don't Save writes nothing

    // Quitting asks the same; Cancel keeps the editor and the program.
    QPointer<EditEntry> editor = Typed();
    editor->show();
    answer = "Cancel";
    prompts.clear();
    app->_FileQuit_Action();
    EXPECT_EQ(seam.Messages(), QStringList{saveNew});
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(app->Quitting);
}

// The desktop session's end asks what a quit asks: Cancel keeps the editor
// and cancels the end; Don't Save closes it and the program quits. A session
// that lets nothing be asked closes nothing.
TEST_F(SaveTest, TheSessionsEndAsksTheCloseQuestionsOfAQuit) {
    QPointer<EditEntry> editor = Typed();
    editor->show();
    prompts.clear();
    // The argument says whether the session allows questions, and the result whether its end may
    // go on. With false the end goes on, but the unsaved editor stays open because nobody could be
    // asked about it.
    EXPECT_TRUE(app->Event_CommitData(false));
    EXPECT_TRUE(seam.Messages().isEmpty());
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());

    answer = "Cancel";
    EXPECT_FALSE(app->Event_CommitData(true));
    EXPECT_EQ(seam.Messages(), QStringList{"Do you want to keep this new document \"Hello\"?"});
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());

    answer = "Don't Save";
    prompts.clear();
    // Keeps this quit from ending the event loop of the test program. The result goes into a
    // variable so that the hook is back in place before any check runs.
    app->TestHooks.QuitEndsEventLoop = false;
    const bool ended = app->Event_CommitData(true);
    app->TestHooks.QuitEndsEventLoop = true;
    EXPECT_TRUE(ended);
    EXPECT_EQ(seam.Messages(), QStringList{"Do you want to keep this new document \"Hello\"?"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    EXPECT_FALSE(app->Quitting);
}

TEST_F(SaveTest, TheCloseQuestionsSaveClosesOnlyOnceTheFileIsWritten) {
    QPointer<EditEntry> editor = Typed();
    editor->show();
    // No dialog answer is loaded, so the Save button leads to a cancelled dialog, and close() has
    // to return false.
    answer = "Save";
    EXPECT_FALSE(editor->close()); // the dialog was cancelled: nothing lost
    EXPECT_EQ(dialogs, QStringList{"Hello.json"});
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());

    dialogAnswer = {Path("Hello.json")};
    // The same editor closes once the dialog returns a name. The file is read straight afterwards,
    // so the text must be on disk by the time close() returns.
    EXPECT_TRUE(editor->close());
    const QJsonObject saved = ReadJson(Path("Hello.json"));
    EXPECT_EQ(saved.value("entry").toObject().value("body"), "Hello\n\nSome *text*");
}

TEST_F(SaveTest, StatusMenuAndFileStatusShowOneStatusEverywhere) {
    EditEntry* editor = MakeEditor();
    EditorMenuButton* button = editor->StatusBevelButton();
    ASSERT_EQ(button->RowMenu()->actions().size(), 3);
    EXPECT_EQ(button->RowMenu()->actions().at(2)->text(), AppTexts::kStatusFuture());

    // Choosing the row of the status in force marks nothing.
    editor->StatusBevelButton_Action(0);
    EXPECT_FALSE(editor->SaveChanges);
    EXPECT_FALSE(button->isHidden());
    EXPECT_TRUE(editor->StatusLine()->isHidden());
    EXPECT_FALSE(editor->StatusOffButton()->isHidden());

    // Reaches the status by the menu row, the File actions and the button's own action. The order
    // matters: from Draft it goes to Future, Publish, Draft and Future, so each step is a real
    // change, and only a real change sets SaveChanges. It ends on Future, which the pointer checks
    // further down rely on.
    const struct {
        std::function<void()> Choose;
        const char* Word;
        QPixmap Picture;
        int Row;
    } choices[] = {
        {[&] { button->RowMenu()->actions().at(2)->trigger(); }, "Future", FutureIcon(), 2},
        {[&] { editor->_FileStatusPublish_Action(); }, "Publish", PublishingIcon(), 1},
        {[&] { editor->StatusBevelButton_Action(0); }, "Draft", DraftIcon(), 0},
        {[&] { editor->_FileStatusFuture_Action(); }, "Future", FutureIcon(), 2},
    };
    for (const auto& choice : choices) {
        editor->SaveChanges = false;
        choice.Choose();
        EXPECT_EQ(editor->EntryStatus, choice.Word);
        EXPECT_TRUE(editor->SaveChanges) << choice.Word;
        EXPECT_EQ(button->property("MenuValue").toInt(), choice.Row);
        // QPixmap has no comparison of its own. Copies of one pixmap share a cacheKey, so this
        // holds as long as the icon functions hand out the same picture on each call.
        EXPECT_EQ(button->Picture().cacheKey(), choice.Picture.cacheKey()) << choice.Word;
        EXPECT_EQ(editor->StatusOffButton()->Icon(0).cacheKey(), choice.Picture.cacheKey());
    }

    // Pointing at the button of an inactive editor leaves its picture; leaving
    // it shows the chosen row on both and folds it.
    button->SetIcon(DraftIcon());
    // The button was just given the Draft picture while the status is Future, so any refresh would
    // be visible: entering must keep Draft, and leaving must bring Future back.
    editor->ActivateThis = false;
    emit button->PointerEnter();
    EXPECT_EQ(button->Picture().cacheKey(), DraftIcon().cacheKey());
    emit button->PointerExit();
    EXPECT_EQ(button->Picture().cacheKey(), FutureIcon().cacheKey());
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(editor->StatusOffButton()->isHidden());
    // Unfolding another menu button folds this one and leaves its line alone.
    emit editor->StatusOffButton()->PointerEnter();
    EXPECT_FALSE(button->isHidden());
    emit editor->HeadingOffButton()->PointerEnter();
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(editor->StatusOffButton()->isHidden());
}

TEST_F(SaveTest, LocalizedRowsStillPassTheStatusWord) {
    // Before takes the default locale at the moment of declaration, so this has to stand ahead of
    // setDefault(). The destructor puts it back even when an ASSERT leaves the test early, and
    // later tests keep their language.
    struct Restore {
        QLocale Before;
        ~Restore() { QLocale::setDefault(Before); }
    } restore;
    QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
    EditEntry* editor = MakeEditor();
    const QList<QAction*> rows = editor->StatusBevelButton()->RowMenu()->actions();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(2)->text(), AppTexts::kStatusFuture("ja"));
    EXPECT_NE(rows.at(2)->text(), "Future");
    // The label is Japanese, but the status has to remain the English word, because that word is
    // what a save writes into the entry.
    rows.at(2)->trigger();
    EXPECT_EQ(editor->EntryStatus, "Future") << rows.at(2)->text();
    rows.at(1)->trigger();
    EXPECT_EQ(editor->EntryStatus, "Publish") << rows.at(1)->text();
}

TEST_F(SaveTest, TheResetMenuSetsNowOnceAndMarksOnlyAChange) {
    // Stops the clock at a known second, so that "now" can be compared exactly and moves only when
    // the test advances it.
    AppTestSupport::FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EditEntry* editor = MakeEditor();
    QMenu menu;
    EXPECT_TRUE(editor->ResetDate_ConstructContextualMenu(&menu));
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().at(0)->text(), "Reset to current date");
    EXPECT_EQ(menu.actions().at(0)->data(), "Reset");

    editor->ResetDate_ContextualMenuAction();
    EXPECT_EQ(editor->YMDField()->text(), "2024-05-06");
    EXPECT_EQ(editor->HMSField()->text(), "07:08:09");
    EXPECT_EQ(QStringList(editor->EntryJSON.toObject().keys()), QStringList{"date"});
    EXPECT_TRUE(editor->SaveChanges);
    EXPECT_FALSE(editor->SaveChangesOnline); // not tied to the server

    editor->SaveChanges = false;
    // From here on the editor counts as tied to the server. The first reset left SaveChangesOnline
    // false for want of this, the second changes nothing because the clock still reads 07:08:09,
    // and the third, one second later, writes 07:08:10 and sets the mark.
    editor->SyncOnline = true;
    editor->ResetDate_ContextualMenuAction(); // the same second: nothing changes
    EXPECT_FALSE(editor->SaveChanges);
    EXPECT_FALSE(editor->SaveChangesOnline);
    clock.Advance(1);
    editor->ResetDate_ContextualMenuAction();
    EXPECT_EQ(editor->HMSField()->text(), "07:08:10");
    EXPECT_TRUE(editor->SaveChangesOnline);
}

// The document names a server other than the one the app is set up for, so its entry number 12
// must not be used on the current one.
TEST_F(SaveTest, AnEntryOfAnotherServerIsNeitherDeployedNorLosesItsLink) {
    const QString old = "https://old.example/mt/mt-data-api.cgi";
    const QString file = TestFiles::Write(
        Path("moved.json"),
        QJsonDocument(QJsonObject{{"vorn", QJsonObject{{"blog_id", 7},
                                                       {"entry_id", 12},
                                                       {"endpoint", old},
                                                       {"is_online", "true"}}},
                                  {"entry", QJsonObject{{"body", "Moved"}, {"id", 12}}}})
            .toJson());
    answer = "OK";
    EditEntry* editor = EntryEditors::OpenEntryFile(file);
    ASSERT_NE(editor, nullptr);
    editors.append(editor);
    // Drops whatever opening the document asked, so that the list below holds only what the deploy
    // says.
    prompts.clear();

    editor->UpdateEntry();
    EXPECT_FALSE(editor->DeployPending());
    ASSERT_EQ(seam.Messages(), QStringList{"An Error Occurred."});
    EXPECT_TRUE(prompts[0].Explanation.contains(old)) << prompts[0].Explanation;

    // Its save writes the link it was opened with back.
    prompts.clear();
    // The document already has a file, so this save writes there without a dialog, and the same
    // file can be read back to compare the link.
    editor->_FileSave_Action();
    const QJsonObject vorn = ReadJson(file).value("vorn").toObject();
    EXPECT_EQ(vorn.value("endpoint"), old);
    EXPECT_EQ(vorn.value("entry_id"), 12);
}

// Opened while no settings exist, a document keeps the server it names: its
// save writes that link back, and settings made later do not change it.
TEST_F(SaveTest, WithoutSettingsADocumentKeepsItsServer) {
    const QString there = "https://there.example/mt/mt-data-api.cgi";
    const QString file = TestFiles::Write(
        Path("kept.json"),
        QJsonDocument(QJsonObject{{"vorn", QJsonObject{{"blog_id", 7},
                                                       {"entry_id", 12},
                                                       {"endpoint", there},
                                                       {"is_online", "true"}}},
                                  {"entry", QJsonObject{{"body", "Kept"}, {"id", 12}}}})
            .toJson());
    // Cleared before the document is opened, so the editor starts without an account and the link
    // can come only from the file.
    app->CurrentSetting = QJsonValue();
    EditEntry* editor = EntryEditors::OpenEntryFile(file);
    ASSERT_NE(editor, nullptr);
    editors.append(editor);
    prompts.clear();
    editor->_FileSave_Action();
    QJsonObject vorn = ReadJson(file).value("vorn").toObject();
    EXPECT_EQ(vorn.value("endpoint"), there);
    EXPECT_EQ(vorn.value("blog_id"), 7);
    EXPECT_EQ(vorn.value("entry_id"), 12);
    EXPECT_EQ(vorn.value("is_online"), "true");

    // The account is set up afterwards: the document still names its server.
    editor->APISettings = QJsonObject{{"Endpoint", "https://here.example/mt/mt-data-api.cgi"}};
    editor->BodyArea()->setPlainText("Kept, edited");
    editor->_FileSave_Action();
    vorn = ReadJson(file).value("vorn").toObject();
    // Blog 7 and entry 12 mean something only on the server they came from. Were the new endpoint
    // written beside them, the document would point at some other entry.
    EXPECT_EQ(vorn.value("endpoint"), there);
    EXPECT_EQ(vorn.value("blog_id"), 7);
    EXPECT_EQ(vorn.value("entry_id"), 12);
}

// An entry without a date keeps none: a Markdown document saved as an entry
// document, opened again and saved again still has an empty date, and its
// fields show nothing that looks like a date.
TEST_F(SaveTest, AnEmptyDateStaysEmptyThroughSaveAndOpen) {
    TestFiles::Write(Path("plain.md"), "# Plain\n\nText");
    EditEntry* editor = EntryEditors::OpenEntryFile(Path("plain.md"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->YMDField()->text(), "");
    EXPECT_EQ(editor->YMDField()->placeholderText(), "");
    EXPECT_EQ(editor->HMSField()->text(), "");
    dialogAnswer = {Path("plain.json")};
    ASSERT_TRUE(editor->SaveFile(true));
    // The member has to be there and be empty: a missing one would read as undefined, which is not
    // equal to an empty string.
    EXPECT_EQ(ReadJson(Path("plain.json")).value("entry").toObject().value("date"), "");

    EditEntry* reopened = EntryEditors::OpenEntryFile(Path("plain.json"));
    ASSERT_NE(reopened, nullptr);
    editors.append(reopened);
    EXPECT_EQ(reopened->YMDField()->text(), "");
    EXPECT_EQ(reopened->HMSField()->text(), "");
    // Empty fields are not enough: the date the editor holds behind them must be invalid too, with
    // no default such as today put in its place.
    EXPECT_FALSE(reopened->mSelectedDate.isValid());
    reopened->BodyArea()->setPlainText("# Plain\n\nText again");
    // The only dialog answer was used up by the first save, so this one can succeed only by
    // writing to the file the editor was opened from.
    ASSERT_TRUE(reopened->SaveFile(false));
    EXPECT_EQ(ReadJson(Path("plain.json")).value("entry").toObject().value("date"), "");
}
