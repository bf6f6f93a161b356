/*
 * Drives the link and table dialogs through the entry editor's own commands and checks the text
 * they leave in the body area. A test sets text and a selection with Put, runs a command or a
 * simulated double-click, and picks up the sheet with Open among the editor's child objects. It
 * then fills the sheet's widgets, clicks its button and compares the whole body text, so a stray
 * newline or escape shows up too. The beep handler and the clipboard are shared by the whole
 * process: the fixture sets and clears the first, and a paste test fills the second just before
 * its command.
 */
#include "dialogs/DialogServices.h"
#include "dialogs/LinkDialog.h"
#include "dialogs/Register.h"
#include "dialogs/TableEditor.h"
#include "dialogs/UploadPathDialog.h"
#include "editor/MarkdownEditing.h"
#include "editor/MarkdownTextArea.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/EntryReaders.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>

// The dialogs as the entry editor's commands open them, on a real editor.
class EditorDialogs : public EditorTest {
protected:
    EditEntry* editor = nullptr;
    // The widget the commands edit, fetched once per test, so Put and the expectations work on the
    // same text.
    QPlainTextEdit* body = nullptr;

    // The dialogs library is registered before the editor is made and before a command can ask for
    // a dialog. The empty beep handler keeps a refused action silent during the run.
    void SetUp() override {
        EditorTest::SetUp();
        RegisterDialogsLibrary();
        DialogServices::SetBeep([] {});
        editor = MakeEditor();
        editor->show();
        body = editor->BodyArea();
    }
    // The beep handler is set through a static call and outlives the fixture, so it is cleared
    // here before the base class takes its own state down.
    void TearDown() override {
        DialogServices::SetBeep(nullptr);
        EditorTest::TearDown();
    }

    // Replaces the text and selects length characters from start; a length of 0 leaves a bare
    // caret. Positions count from the start of the document, title line included: in "Title\nsee
    // word" the body begins at 6, so 10 and 4 select "word". setPlainText also empties the undo
    // history, so a later undo cannot reach back past this text.
    void Put(const QString& text, int start, int length = 0) {
        body->setPlainText(text);
        QTextCursor cursor = body->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        body->setTextCursor(cursor);
    }
    // Finds an open sheet by its type. A closed dialog can remain a child object until its
    // deferred deletion runs, so hidden ones are passed over; otherwise a second lookup in one
    // test could return the first, finished dialog. Null means no such sheet is up, which is why
    // callers assert before using it.
    template <typename Sheet> Sheet* Open() const {
        for (Sheet* sheet : editor->findChildren<Sheet*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }
    // Two presses 100 ms apart: the double-click lookup.
    void DoubleClick() {
        double now = 50000;
        editor->Editing()->Clock = [&now] { return now; };
        // The field has the base type while MouseDown is given the derived one. The cast is not
        // checked at run time, so it depends on the editor's body being a MarkdownTextArea.
        auto* area = static_cast<MarkdownTextArea*>(body);
        editor->Editing()->MouseDown(area);
        // Just the number handed to the editor moves on, so the test does not have to wait between
        // the presses.
        now += 100;
        editor->Editing()->MouseDown(area);
    }
};

TEST_F(EditorDialogs, InsertLinkPutsTheAnchorInPlaceOfTheSelectionWithOneUndoStep) {
    Put(QStringLiteral("Title\nsee word"), 10, 4);
    editor->Editing()->InsertLink();
    LinkDialog* dialog = Open<LinkDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->LabelField()->text(), QStringLiteral("word"));
    dialog->URLField()->setText(QStringLiteral("https://example.org/"));
    dialog->AsHTMLCheckBox()->setChecked(true);
    // Entry 1 of the menu is the one that yields target="_blank" in the anchor below.
    dialog->TargetMenu()->setCurrentIndex(1);
    dialog->OKButton()->click();
    EXPECT_EQ(body->toPlainText(), QStringLiteral("Title\nsee <a href=\"https://example.org/\" "
                                                  "target=\"_blank\">word</a>"));
    // OK also stores the ticked box in the application settings, where a later link dialog finds
    // it.
    EXPECT_TRUE(app->LinkInsertAsHTML);
    EXPECT_TRUE(editor->ChildWindow.isNull());
    // A single undo has to bring back the selected word. If removing the selection and inserting
    // the anchor were two steps, the text would stop halfway here.
    editor->Editing()->_EditUndo_Action();
    EXPECT_EQ(body->toPlainText(), QStringLiteral("Title\nsee word"));
}

// The link dialog of an editor of another server keeps its Upload, which
// says why it uploads nothing there: the current settings name another
// server, and the file would land on that server's blog of the same id.
TEST_F(EditorDialogs, UploadOfAnotherServersEditorSaysWhyItUploadsNothing) {
    const QString there = QStringLiteral("https://other.example/mt/mt-data-api.cgi");
    // The other address goes into this editor's own settings and not into the application's, which
    // is what makes the two differ.
    editor->APISettings = QJsonObject{{"Endpoint", there}};
    Put(QStringLiteral("Title\nsee word"), 10, 4);
    editor->Editing()->InsertLink();
    LinkDialog* dialog = Open<LinkDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->UploadButton()->isVisible());
    // The refusal must come before the file chooser, so reaching this step fails the test. The
    // empty string then stands for a cancelled choice.
    dialog->UploadSteps.ChooseFile = [](QWidget*) -> QString {
        ADD_FAILURE() << "a file was asked for";
        return QString();
    };
    dialog->UploadButton()->click();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].Message, App::Translate(app->kErrorImageOtherServer(), there));
    EXPECT_TRUE(prompts[0].Caution);
    // The message belongs to the link dialog, which is still open, and not to the editor behind
    // it.
    EXPECT_EQ(prompts[0].Parent, dialog);
    dialog->reject();
}

TEST_F(EditorDialogs, ADoubleClickedLinkOrImageIsEditedAndUnchangedStaysTheSame) {
    const QString text = QStringLiteral("Title\nA [link](http://x.org/a \"t\") and ![alt](p.png).");
    // Position 10 lies inside the word "link": the body starts at 6, the bracket is at 8 and the
    // label runs from 9.
    Put(text, 10);
    DoubleClick();
    LinkDialog* dialog = Open<LinkDialog>();
    ASSERT_NE(dialog, nullptr);
    // The field shows everything between the parentheses, so the quoted title stands behind the
    // address and can be edited along with it.
    EXPECT_EQ(dialog->URLField()->text(), QStringLiteral("http://x.org/a \"t\""));
    dialog->OKButton()->click();
    EXPECT_EQ(body->toPlainText(), text);

    // One past the start of "alt" puts the caret inside the image's label. Setting the same text
    // again also gives this half of the test a fresh start.
    Put(text, int(text.indexOf("alt")) + 1);
    DoubleClick();
    dialog = Open<LinkDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Kind, QStringLiteral("image"));
    dialog->LabelField()->setText(QStringLiteral("new alt"));
    dialog->OKButton()->click();
    EXPECT_EQ(body->toPlainText(),
              QStringLiteral("Title\nA [link](http://x.org/a \"t\") and ![new alt](p.png)."));
}

// The title of a double-clicked link or image stays a title when it is edited:
// only the address is percent-encoded.
TEST_F(EditorDialogs, AnEditedTitleStaysApartFromTheAddress) {
    const QString text =
        QStringLiteral("Title\n[x](http://x.org/a \"Old\") ![pic](img/a.png 'Old pic')");
    // The body starts at 6 with the bracket, so 8 is the caret position just behind the x and
    // still within the link.
    Put(text, 8);
    DoubleClick();
    LinkDialog* dialog = Open<LinkDialog>();
    ASSERT_NE(dialog, nullptr);
    // Two spaces with different fates: the one inside the address becomes %20, while the one
    // before the quoted title remains a separator. Encoding the field as a whole would spoil the
    // title.
    dialog->URLField()->setText(QStringLiteral("http://x.org/a b \"New\""));
    dialog->OKButton()->click();
    const QString linked =
        QStringLiteral("Title\n[x](http://x.org/a%20b \"New\") ![pic](img/a.png 'Old pic')");
    EXPECT_EQ(body->toPlainText(), linked);

    Put(linked, int(linked.indexOf("pic")) + 1);
    DoubleClick();
    dialog = Open<LinkDialog>();
    ASSERT_NE(dialog, nullptr);
    // The title comes back with its single quotes, so the quote character of the source is kept
    // and not changed to double quotes.
    EXPECT_EQ(dialog->URLField()->text(), QStringLiteral("img/a.png 'Old pic'"));
    dialog->URLField()->setText(QStringLiteral("img/a.png 'New pic'"));
    dialog->OKButton()->click();
    EXPECT_EQ(body->toPlainText(),
              QStringLiteral("Title\n[x](http://x.org/a%20b \"New\") ![pic](img/a.png 'New pic')"));
}

TEST_F(EditorDialogs, PasteAsTableOpensTheFilledSheetAndInsertsTheTable) {
    Put(QStringLiteral("Title\n"), 6);
    // Tabs part the cells and CRLF parts the rows. The ampersand and the angle brackets are there
    // to show that cell text is escaped on insertion.
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb & c\r\nd\t<e>\r\n"));
    EXPECT_TRUE(editor->Editing()->_EditPasteAsTable_Action());
    TableEditor* sheet = Open<TableEditor>();
    ASSERT_NE(sheet, nullptr);
    // The spreadsheet's final line end adds no row.
    EXPECT_EQ(sheet->TextField1()->text(), QStringLiteral("2"));
    EXPECT_EQ(sheet->TextField2()->text(), QStringLiteral("2"));
    // With this box ticked the first cell of a row is written as th, as both expected rows show.
    sheet->CheckBox2()->setChecked(true);
    sheet->Insert()->click();
    EXPECT_EQ(body->toPlainText(), QStringLiteral("Title\n\n<table>\n"
                                                  "<tr><th>a</th><td>b &amp; c</td></tr>\n"
                                                  "<tr><th>d</th><td>&lt;e&gt;</td></tr>\n"
                                                  "</table>"));
}

// Cells pasted as a table after text on the same line: the table goes in as a
// block of its own, and what the cells hold is text to the server's Markdown
// and to VORN's converter with and without its extensions.
TEST_F(EditorDialogs, PastedCellsAreTextToEveryReader) {
    EntryReaders readers;
    const QString why = readers.Start();
    // A missing server tree skips the test, while a different start error fails it below. Without
    // this split a broken reader would pass for an absent one.
    if (why.startsWith(QLatin1String("no shared/realmt")))
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    // 15 is the end of the text: seven characters up to the body, then the eight of "Prices: ".
    Put(QStringLiteral("Title\n\nPrices: "), 15);
    // Four cells that would turn into a link, emphasis, strikethrough, superscript and code if a
    // reader took them for Markdown.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("[x](javascript:alert(1))\t*5*\n~~x~~\tx^y _z_ `c`"));
    ASSERT_TRUE(editor->Editing()->_EditPasteAsTable_Action());
    TableEditor* sheet = Open<TableEditor>();
    ASSERT_NE(sheet, nullptr);
    sheet->Insert()->click();
    const QString text = body->toPlainText();
    ASSERT_TRUE(text.startsWith(QStringLiteral("Title\n\nPrices: \n\n<table>"))) << text;
    for (const QString& html : readers.ReadAll(text)) {
        SCOPED_TRACE(html.toStdString());
        // The first half looks for tags that Markdown in a cell would create. The second finds a
        // table straight after a paragraph's text, which would mean it was swallowed by the
        // paragraph and did not become a block.
        EXPECT_FALSE(html.contains(
            QRegularExpression(QStringLiteral("<(a|em|strong|del|sup|code)\\b|<p>[^<]*<table"))));
        // Two rows of two cells with no header box ticked give four plain cells; a lower count
        // means that a reader lost or changed some.
        EXPECT_EQ(html.count(QStringLiteral("<td>")), 4);
    }
}

// By hand, under Xvfb with openbox (QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0
// 1280x800x24" sh -c 'openbox & sleep 1; dialogs_editor_test
// --gtest_also_run_disabled_tests --gtest_filter=*Screenshots'): the link dialog with a fetched
// title, the upload-path dialog over it, and a pasted table, each over its editor.
TEST_F(EditorDialogs, DISABLED_Screenshots) {
    const QString folder = qEnvironmentVariable("VORN_SHOT_DIR", "/tmp");
    const auto shoot = [&](const QString& name) {
        // The wait runs the event loop, so the windows can be placed and painted before the
        // picture. Window 0 stands for the whole screen, which is how a dialog and the editor
        // behind it get into one image.
        QTest::qWait(1200);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + name);
    };
    StandInServer server;
    server.AddPage(QStringLiteral("/article"),
                   {200,
                    {{"Content-Type", "text/html; charset=utf-8"}},
                    "<html><head><title>Writing &amp; Publishing with VORN</title></head>"
                    "<body></body></html>"});
    editor->resize(900, 600);
    editor->move(60, 40);
    // Selects "blogging": the body starts at 10 and the word at 35. The fetched title replaces it
    // as the label further down.
    Put(QStringLiteral("A Day Out\nWe read an article about blogging yesterday."), 35, 8);
    QTest::qWait(800);
    editor->Editing()->InsertLink();
    LinkDialog* dialog = Open<LinkDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->URLField()->setText(server.Origin() + QStringLiteral("/article"));
    dialog->RefreshButton_Action();
    AppTestSupport::WaitForReplies();
    // The page spells the ampersand as an entity, and the label must show the decoded character.
    EXPECT_EQ(dialog->LabelField()->text(), QStringLiteral("Writing & Publishing with VORN"));
    dialog->AsHTMLCheckBox()->setChecked(true);
    dialog->TargetMenu()->setCurrentIndex(1);
    shoot(QStringLiteral("dialogs-link.png"));

    {
        // The inner block destroys this stack object before its parent dialog is closed. If the
        // parent were deleted first, it would delete a child that it did not allocate.
        UploadPathDialog path(dialog);
        path.NameField()->setText(dialog->LabelField()->text());
        path.PathField()->setText(QStringLiteral("images/2026"));
        path.setWindowModality(Qt::WindowModal);
        path.show();
        shoot(QStringLiteral("dialogs-upload-path.png"));
    }
    dialog->reject();

    // No line end after the last row this time, unlike the spreadsheet text pasted above.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("Item\tQty\tPrice\r\nTea <green>\t2\t3.50\r\nCoffee\t1\t2.80\r\n"
                       "Scones & jam\t4\t6.00"));
    editor->Editing()->_EditPasteAsTable_Action();
    TableEditor* sheet = Open<TableEditor>();
    ASSERT_NE(sheet, nullptr);
    sheet->CheckBox1()->setChecked(true);
    sheet->SummryField()->setText(QStringLiteral("Prices & tax"));
    shoot(QStringLiteral("dialogs-table.png"));
    sheet->reject();

    // A sheet of sixty columns, scrolled to its right-hand end.
    QStringList wide;
    for (int r = 0; r < 3; ++r) {
        QStringList cells;
        for (int c = 0; c < 60; ++c)
            cells << QStringLiteral("r%1c%2").arg(r + 1).arg(c + 1);
        wide << cells.join(QLatin1Char('\t'));
    }
    QGuiApplication::clipboard()->setText(wide.join(QStringLiteral("\r\n")) +
                                          QStringLiteral("\r\n"));
    editor->Editing()->_EditPasteAsTable_Action();
    sheet = Open<TableEditor>();
    ASSERT_NE(sheet, nullptr);
    // Row and column count from 0, so 2 and 59 name the last cell, "r3c60".
    sheet->Listbox1()->scrollToItem(sheet->Listbox1()->item(2, 59));
    shoot(QStringLiteral("dialogs-wide-table.png"));
    sheet->reject();
}
