#include "editor/PreviewWindow.h"
#include "editor/EditEntryWidgets.h"
#include "editor/PreviewRender.h"
#include "editor/SourceColouring.h"
#include "platform/GuardedWebPage.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/HostilePage.h"
#include "tests/support/PictureHost.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UrlCatcher.h"
#include "tests/support/Waits.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <atomic>
#include <memory>

#include <sys/stat.h>

namespace {

QString Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

QString Lines(int count) {
    QStringList lines{QStringLiteral("# Title")};
    for (int i = 2; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// An editor whose converter is a small stand-in: each paragraph of the file
// becomes <p>...</p>; a file holding "ESCAPE" has "<" and ">" escaped, as in a
// code block; a file holding "FAIL" fails.
class PreviewTest : public EditorTest {
protected:
    AppTestSupport::FixedClock clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
    EditEntry* editor = nullptr;
    int conversions = 0;

    void SetUp() override {
        EditorTest::SetUp();
        app->EntryPoints.MarkdownToHTML = [this](const ConversionSource& source) {
            ++conversions;
            QString text = source.IsFile ? Read(source.Path) : source.Text;
            if (text.contains(QLatin1String("FAIL")))
                return ConversionResult{false, {}, QStringLiteral("Markdown: died at line 3")};
            if (text.contains(QLatin1String("ESCAPE")))
                text.replace('<', QLatin1String("&lt;")).replace('>', QLatin1String("&gt;"));
            return ConversionResult{
                true, QStringLiteral("<p>") + text + QStringLiteral("</p>"), {}};
        };
        editor = MakeEditor();
        editor->TemporaryFolder = app->GetTemporaryItem(true);
        QDir().mkpath(editor->TemporaryFolder);
        editor->HTMLHeader = QStringLiteral("<html><head><title>t</title></head><body>");
        editor->HTMLFooter = QStringLiteral("</body></html>");
        editor->BlogName = QStringLiteral("My Blog");
    }

    // Sets a text area's text without its change handling (which renders).
    static void Set(QPlainTextEdit* area, const QString& text) {
        const QSignalBlocker quiet(area);
        area->setPlainText(text);
    }
    QString Page() const { return Read(QDir(editor->TemporaryFolder).filePath("entry.html")); }
    QString Markdown() const { return Read(QDir(editor->TemporaryFolder).filePath("entry.md")); }

    // Lets a render under way (the focus of a window just shown starts one) end.
    void Settle() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->InPreview; }, 10000))
            << "the render under way never ended";
        editor->RetryTimer()->stop();
    }
    // Renders and waits until the render has ended; the render's address.
    // A render held back for the last one's page starts on its retry.
    QString Render() {
        QSignalSpy ended(editor, &EditEntry::PreviewRendered);
        QString address = editor->SetPreview();
        if (address.isEmpty() && !editor->InPreview && editor->RetryTimer()->isActive()) {
            editor->LastPreviewText.clear(); // the retry renders what is there
            EXPECT_TRUE(ended.wait(10000));
            address = ended.isEmpty() ? QString() : ended.last().at(0).toString();
        } else if (editor->InPreview) {
            EXPECT_TRUE(ended.wait(10000));
        }
        return address;
    }
    // Renders and waits until the render's page is shown.
    void RenderAndShow() {
        QSignalSpy shown(editor, &EditEntry::PreviewShown);
        Render();
        if (shown.isEmpty()) {
            EXPECT_TRUE(shown.wait(20000));
        }
    }
    // Places the caret; the caret handler holds renders back for the rest
    // of that second, so the clock moves on.
    void Caret(int position) {
        QTextCursor cursor = editor->BodyArea()->textCursor();
        cursor.setPosition(position);
        editor->BodyArea()->setTextCursor(cursor);
        clock.Advance(1);
    }
};

} // namespace

TEST_F(PreviewTest, ARenderWaitsForTheOneUnderWayAndItsPage) {
    Set(editor->BodyArea(), "# Hello\nbody");
    EXPECT_FALSE(Render().isEmpty());
    EXPECT_FALSE(Render().isEmpty());
    EXPECT_EQ(editor->windowTitle(), "Hello - My Blog[*]");

    // A render while one runs is refused and tried again.
    editor->IsOpend = true;
    editor->show();
    Settle();
    QSignalSpy shown(editor, &EditEntry::PreviewShown);
    Set(editor->BodyArea(), "# Hello\nfirst");
    QSignalSpy ended(editor, &EditEntry::PreviewRendered);
    EXPECT_FALSE(editor->SetPreview().isEmpty());
    EXPECT_EQ(editor->SetPreview(), "");
    EXPECT_TRUE(editor->RetryTimer()->isActive());
    // What was typed meanwhile is rendered on a retry once the page shows.
    Set(editor->BodyArea(), "# Hello\nsecond");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Page().contains("second"); }, 20000))
        << "the retry never rendered the text typed meanwhile";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 20000))
        << "the page never showed";
}

namespace {

// Each block's colours, as (start, length, colour) rows.
QStringList BlockColours(QPlainTextEdit& area) {
    QStringList rows;
    for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            rows << QString("%1+%2:%3 %4")
                        .arg(block.position() + range.start)
                        .arg(range.length)
                        .arg(range.format.foreground().color().name())
                        .arg(block.blockNumber());
    return rows;
}

} // namespace

// A change in a long source colours again only the blocks it can have
// changed, and the colours are then those of the whole text coloured anew.
TEST(SourceColouringArea, AChangeColoursOnlyWhatItChanged) {
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << QString("<p>para %1 with \"q\" and <a href=\"x\">link</a></p>").arg(i);
    lines[1000] = "d > e";
    lines[1001] = "a < b and c";
    lines[1500] = "plain words";
    const QString source = lines.join('\n');
    const int line1000 = int(source.indexOf("d > e"));
    const int line1001 = int(source.indexOf("a < b"));
    const int line1500 = int(source.indexOf("plain words"));
    const struct {
        const char* Name;
        int At;
        int Removed;
        QString Added;
    } changes[] = {
        {"a letter in the middle", int(source.indexOf("para 700 ")) + 4, 0, "x"},
        {"a < that opens no tag", line1500 + 5, 0, "<b"},
        {"a tag opened before the lone >", line1000, 0, "<"},
        {"the lone < closed after it", line1001 + 5, 0, ">"},
        {"the lone < removed", line1001 + 1, 3, ""},
        {"lines added", line1500, 0, "<i>new</i>\nline \"2\"\n"},
        {"lines removed", int(source.indexOf("<p>para 300 ")), 200, ""},
        {"at the start", 0, 1, ""},
        {"at the end", int(source.size()) - 4, 4, "</q>"},
    };
    QPlainTextEdit area;
    area.setReadOnly(true);
    SourceColouring::Colourer colourer(&area);
    area.setPlainText(source);
    colourer.Finish();
    for (const auto& change : changes) {
        SCOPED_TRACE(change.Name);
        area.setPlainText(source);
        colourer.Finish();
        QTextCursor cursor(area.document());
        cursor.beginEditBlock();
        cursor.setPosition(change.At);
        cursor.setPosition(change.At + change.Removed, QTextCursor::KeepAnchor);
        cursor.insertText(change.Added);
        cursor.endEditBlock();
        colourer.Finish();
        EXPECT_LE(colourer.Coloured(), 5) << "of 2000 blocks";

        QPlainTextEdit fresh;
        SourceColouring::Colourer anew(&fresh);
        fresh.setPlainText(area.toPlainText());
        anew.Finish();
        EXPECT_EQ(BlockColours(area), BlockColours(fresh));
    }

    // Two changes, the second while the first is still being coloured.
    QPlainTextEdit fresh;
    SourceColouring::Colourer anew(&fresh);
    area.setPlainText(source);
    QTextCursor cursor(area.document());
    cursor.setPosition(10);
    cursor.insertText("<em");
    cursor.setPosition(line1001);
    cursor.insertText(">");
    colourer.Finish();
    fresh.setPlainText(area.toPlainText());
    anew.Finish();
    EXPECT_EQ(BlockColours(area), BlockColours(fresh));
}

TEST_F(PreviewTest, TheCaretAnchorAndThePage) {
    editor->IsOpend = true;
    const QString text = Lines(10);
    Set(editor->BodyArea(), text);

    Caret(text.indexOf("line 7"));
    QString address = Render();
    EXPECT_FALSE(address.contains('#')) << address;
    EXPECT_EQ(Markdown(), text);

    clock.Advance(1);
    Caret(text.indexOf("line 8"));
    address = Render();
    EXPECT_TRUE(address.endsWith("#VURNViewPoint")) << address;
    EXPECT_EQ(editor->LastURL, address);
    EXPECT_EQ(Markdown(), QString(text).replace("line 2", "line 2" + PreviewRender::Anchor()));
    EXPECT_TRUE(Page().startsWith("<html><head>" + PreviewRender::CharsetElement() + "<title>"))
        << Page();
    EXPECT_EQ(Page().count(PreviewRender::CharsetElement()), 1);
    EXPECT_EQ(editor->HTMLHeader, "<html><head><title>t</title></head><body>");

    // An anchor the converter escaped is put back live.
    clock.Advance(1);
    Set(editor->BodyArea(), text + "\nESCAPE");
    Caret(text.indexOf("line 8"));
    Render();
    EXPECT_TRUE(Page().contains("line 2" + PreviewRender::Anchor())) << Page();

    // With the source mode set, no anchor even while the source view is hidden.
    clock.Advance(1);
    editor->ViewerMode = "HTML";
    address = Render();
    EXPECT_FALSE(address.contains('#'));
    EXPECT_FALSE(Markdown().contains("VURNViewPoint"));
}

TEST_F(PreviewTest, TheSourceViewTakesTheHtmlAndLeavesThePageAlone) {
    Set(editor->BodyArea(), "# T\n<a href=\"x\">t</a>");
    const QString address = Render();
    const QString page = Page();
    Set(editor->BodyArea(), "# T\nchanged \"q\"");
    Caret(editor->BodyArea()->toPlainText().size());
    editor->HTMLArea()->show();
    EXPECT_EQ(Render(), "");
    EXPECT_EQ(Page(), page);
    EXPECT_EQ(editor->LastURL, address);
    EXPECT_EQ(editor->HTMLArea()->toPlainText(), "<p># T\nchanged \"q\"</p>");

    // Coloured block by block; after the last one the whole text has its colours.
    editor->SourceColourer()->Finish();
    QList<QTextLayout::FormatRange> formats;
    for (QTextBlock block = editor->HTMLArea()->document()->begin(); block.isValid();
         block = block.next())
        for (QTextLayout::FormatRange range : block.layout()->formats()) {
            range.start += block.position();
            formats << range;
        }
    ASSERT_GE(formats.size(), 4);
    EXPECT_EQ(formats.at(0).start, 0); // "<"
    EXPECT_EQ(formats.at(0).format.foreground().color(), QColor(155, 255, 255));
    EXPECT_EQ(formats.at(1).format.foreground().color(), QColor(224, 219, 116)); // "p"

    // Each later render changes the source in place (after the "<p>" that
    // all of them share), and it holds exactly the converter's HTML, coloured
    // anew.
    const char* const texts[] = {
        "# T\nchanged \"q\" and more",    // grown in the middle
        "# T\nchanged",                   // shrunk at the end
        "X# T\nchanged",                  // grown at the start
        "# T\nchanged",                   // the same again but the start
        "# T\nchanged",                   // no change
        "# T\na\nb\nc\nchanged",          // lines added
        "nothing alike",                  // all of it
        "nothing \xf0\x9f\x98\x80 alike", // a pair of surrogates
        "nothing \xf0\x9f\x98\x81 alike", // the pair's second half differs
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        clock.Advance(1);
        Set(editor->BodyArea(), QString::fromUtf8(text));
        editor->LastPreviewText.clear();
        QSignalSpy changes(editor->HTMLArea()->document(), &QTextDocument::contentsChange);
        Render();
        EXPECT_EQ(editor->HTMLArea()->toPlainText(),
                  QStringLiteral("<p>") + QString::fromUtf8(text) + QStringLiteral("</p>"));
        for (const QList<QVariant>& change : changes)
            EXPECT_GE(change.at(0).toInt(), 3) << "the whole text was set";
    }
    EXPECT_FALSE(editor->HTMLArea()->document()->isUndoAvailable());
    editor->SourceColourer()->Finish();
    const QTextBlock last = editor->HTMLArea()->document()->lastBlock();
    ASSERT_FALSE(last.layout()->formats().isEmpty());
    EXPECT_EQ(last.layout()->formats().constLast().format.foreground().color(),
              QColor(155, 255, 255)); // the last ">"
}

TEST_F(PreviewTest, AFolderDeletedSinceIsMadeAgainAndAFailingConverterShowsItsError) {
    Set(editor->BodyArea(), "# T\nfirst");
    Render();
    ASSERT_TRUE(QDir(editor->TemporaryFolder).removeRecursively());
    Set(editor->BodyArea(), "# T\nsecond");
    EXPECT_FALSE(Render().isEmpty());
    EXPECT_TRUE(Page().contains("second"));
    EXPECT_EQ(Markdown(), "# T\nsecond");

    Set(editor->BodyArea(), "# T\nFAIL");
    Render();
    EXPECT_TRUE(Page().contains("Markdown: died at line 3")) << Page();
    EXPECT_FALSE(Page().contains("second"));
    EXPECT_FALSE(editor->InPreview);
}

// The working files are their owner's alone; a page that cannot be written
// (a full disk) leaves no empty page behind and is reported in the viewer,
// and the next render that can write shows its page again.
TEST_F(PreviewTest, TheWorkingFilesAreTheOwnersAndAFullDiskIsReported) {
    const auto mode = [](const QString& path) {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777
                                                                         : 0u;
    };
    const QDir folder(editor->TemporaryFolder);
    editor->resize(900, 400);
    editor->show();
    Settle();
    QWebEngineView* view = editor->HTMLViewerArea();
    const auto shows = [&](const char* text) {
        return QTest::qWaitFor(
            [&] {
                return HostilePage::Evaluate(view, "document.body ? document.body.innerText : ''")
                    .toString()
                    .contains(text);
            },
            10000);
    };
    Set(editor->BodyArea(), "# T\nfirst");
    RenderAndShow();
    EXPECT_EQ(mode(folder.filePath("entry.md")), 0600u);
    EXPECT_EQ(mode(folder.filePath("entry.html")), 0600u);

    // The next page goes to a device that is always full.
    ASSERT_TRUE(QFile::link("/dev/full", folder.filePath("entry.html.part")));
    clock.Advance(1);
    Set(editor->BodyArea(), "# T\nsecond");
    Render();
    EXPECT_FALSE(QFileInfo(folder.filePath("entry.html")).size() == 0 &&
                 QFile::exists(folder.filePath("entry.html")))
        << "an empty page was left";
    EXPECT_TRUE(shows("No space left on device")) << "the failure is not shown";
    EXPECT_TRUE(shows("entry.html")) << "the failure does not name the file";

    clock.Advance(1);
    Set(editor->BodyArea(), "# T\nthird");
    RenderAndShow();
    EXPECT_TRUE(shows("third"));
    EXPECT_EQ(mode(folder.filePath("entry.html")), 0600u);
}

// A cache folder that cannot be made (a file where a folder belongs; a
// read-only disk fails the same way) keeps no document from opening: its
// editor opens with the text, the viewer says which folder and why in place
// of the page, and the application says it once however often the preview
// tries again.
TEST_F(PreviewTest, ADocumentOpensWhereTheCacheFolderCannotBeMadeAndItsViewerSaysWhy) {
    QTemporaryDir dir;
    TestFiles::Write(dir.filePath("entry.md"), "# Opened\n\nbody");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("base")));
    TestFiles::Write(dir.filePath("base/file"), "a file where a folder belongs");
    const QString cache = dir.filePath("base/file/cache");
    EnvironmentValue cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache));

    EditEntry* opened = EntryEditors::OpenEntryFile(dir.filePath("entry.md"));
    ASSERT_NE(opened, nullptr);
    editors.append(opened);
    EXPECT_EQ(opened->BodyArea()->toPlainText(), "# Opened\n\nbody");
    EXPECT_TRUE(opened->TemporaryFolder.isEmpty());
    opened->resize(900, 400);
    opened->show();
    const auto shows = [&](const QString& text) {
        return QTest::qWaitFor(
            [&] {
                return HostilePage::Evaluate(opened->HTMLViewerArea(),
                                             "document.body ? document.body.innerText : ''")
                    .toString()
                    .contains(text);
            },
            10000);
    };
    EXPECT_TRUE(shows(cache + "/VORN")) << "the viewer does not name the folder";
    EXPECT_TRUE(shows(app->kReasonNotAFolder())) << "the viewer does not say why";
    for (int edit = 0; edit < 3; ++edit) {
        clock.Advance(1);
        opened->BodyArea()->setPlainText(QStringLiteral("# Opened\n\nbody %1").arg(edit));
        opened->SetPreview();
        QTest::qWait(20);
    }
    EXPECT_TRUE(WaitForEqual([&] { return prompts.size(); }, 1)) << "messages";
    QTest::qWait(50);
    ASSERT_EQ(prompts.size(), 1) << seam.Messages().join(u'|').toStdString();
    EXPECT_EQ(prompts[0].Message,
              App::Translate(app->kErrorMakingFolder(), cache + QStringLiteral("/VORN")));
    EXPECT_EQ(prompts[0].Explanation, app->kReasonNotAFolder());
}

TEST_F(PreviewTest, TheExtendedTextIsPreviewedAloneAndLeavesTheTitle) {
    Set(editor->BodyArea(), "# Body title\nbody");
    Render();
    EXPECT_EQ(editor->windowTitle(), "Body title - My Blog[*]");
    Set(editor->MoreArea(), "more text");
    editor->TextAreaInFocus = editor->MoreArea();
    editor->EditField = "MoreArea";
    Set(editor->BodyArea(), "# Other\nbody");
    Render();
    EXPECT_EQ(Markdown(), "more text");
    EXPECT_EQ(editor->windowTitle(), "Body title - My Blog[*]");
}

TEST_F(PreviewTest, ACaseOnlyEditCountsAsAChange) {
    Set(editor->BodyArea(), "# T\nabc");
    Render();
    editor->HTMLViewerArea_DocumentComplete();
    EXPECT_EQ(editor->LastPreviewText, "# T\nabc");
    EXPECT_FALSE(editor->PreviewTextChanged());
    Set(editor->BodyArea(), "# T\nABC");
    EXPECT_TRUE(editor->PreviewTextChanged());
    // The text check renders it.
    conversions = 0;
    QSignalSpy ended(editor, &EditEntry::PreviewRendered);
    editor->TextChecker_Action();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(conversions, 1);
    EXPECT_TRUE(Page().contains("ABC"));
}

// Typed while the page was converting and loading: still to be shown.
TEST_F(PreviewTest, TextTypedDuringARenderIsRenderedAfterIt) {
    Set(editor->BodyArea(), "# T\nfirst");
    QSignalSpy ended(editor, &EditEntry::PreviewRendered);
    editor->SetPreview();
    Set(editor->BodyArea(), "# T\nfirst and more");
    ASSERT_TRUE(ended.wait(10000));
    editor->HTMLViewerArea_DocumentComplete();
    EXPECT_TRUE(editor->PreviewTextChanged());
}

// Every render's page is shown, though the address differs from the last one
// in nothing but the fragment's target.
TEST_F(PreviewTest, TheRenderedViewerShowsEachNewPage) {
    editor->IsOpend = true;
    editor->show();
    Settle();
    const auto shown = [this] {
        QWebEngineView* view = editor->HTMLViewerArea();
        RenderAndShow();
        QString body;
        bool done = false;
        view->page()->runJavaScript("document.body.innerText", [&](const QVariant& value) {
            body = value.toString();
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000)) << "the page never told its text";
        return body;
    };
    const QString text = Lines(10);
    Set(editor->BodyArea(), text);
    Caret(text.indexOf("line 3")); // no anchor yet: the next address adds a fragment
    EXPECT_TRUE(shown().contains("line 10"));
    clock.Advance(1);
    Set(editor->BodyArea(), QString(text).replace("line 10", "line ten"));
    Caret(text.indexOf("line 9"));
    EXPECT_TRUE(shown().contains("line ten"));
}

// The entry's scripts run, but the pane stays on the preview page, no window
// opens, no local file is read; the blog's pictures and the preview folder's
// show, local pictures from elsewhere do not. Only the user's own click on a
// link hands it to the browser.
TEST_F(PreviewTest, TheEntrysScriptsStayOnThePageAndReachNoLocalFile) {
    HostilePage::Fixture hostile(editor->TemporaryFolder);
    editor->IsOpend = true;
    editor->resize(900, 700);
    editor->show();
    Settle();
    QWebEngineView* view = editor->HTMLViewerArea();
    QSignalSpy shown(editor, &EditEntry::PreviewShown);
    Set(editor->BodyArea(), "# Title\n\n" + hostile.Page());
    ASSERT_FALSE(Render().isEmpty());
    if (shown.isEmpty()) {
        ASSERT_TRUE(shown.wait(20000));
    }
    // The preview page it was put into.
    const QString address = view->url().toString(QUrl::FullyEncoded);
    EXPECT_TRUE(address.contains("/entry.html?")) << address.toStdString();
    hostile.ExpectNothingReached(view, address, true);
    hostile.ExpectClicksGoToTheBrowser(view, address);
}

// The server's preview sheet keeps to the server's page the same way.
TEST_F(PreviewTest, TheServerPreviewSheetKeepsToItsPage) {
    HostilePage::Fixture hostile{QString()};
    PreviewWindow sheet(editor);
    sheet.resize(900, 700);
    sheet.show();
    QSignalSpy loaded(sheet.PreviewHTMLViewer(), &QWebEngineView::loadFinished);
    sheet.Load(QUrl(hostile.Address()));
    ASSERT_TRUE(loaded.wait(20000));
    hostile.ExpectNothingReached(sheet.PreviewHTMLViewer(), hostile.Address(), false);
    hostile.ExpectClicksGoToTheBrowser(sheet.PreviewHTMLViewer(), hostile.Address());
    hostile.ExpectNoPageLeaves(sheet.PreviewHTMLViewer(),
                               [&](const QString& address) { sheet.Load(QUrl(address)); });
}

TEST_F(PreviewTest, GetHTMLConvertsTheBodyWithoutItsTitleAndCleansUp) {
    Set(editor->BodyArea(), "# Title\n\nbody");
    EXPECT_EQ(editor->getHTML(), "<p>body</p>\n");
    Set(editor->BodyArea(), QString());
    EXPECT_EQ(editor->getHTML(), "<p></p>\n");
    const QDir folder(editor->TemporaryFolder);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("entry_tmp_0.md")));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("entry_tmp0.html")));
}

TEST_F(PreviewTest, TheButtonAndTheMenuSwitchTheViewDifferently) {
    editor->show();
    Settle();
    Set(editor->BodyArea(), "# T\nx");
    Render();
    // The button: to the source, where the HTML is shown.
    editor->HTMLViewButton()->SetSelected(0, true); // the click's own toggle
    QSignalSpy ended(editor, &EditEntry::PreviewRendered);
    editor->HTMLViewButton_Action(0);
    EXPECT_EQ(editor->ViewerMode, "HTML");
    EXPECT_TRUE(editor->HTMLArea()->isVisible());
    // (A render the window's focus started may end first; this one follows.)
    EXPECT_TRUE(WaitForEqual([&] { return editor->HTMLArea()->toPlainText(); },
                             QString("<p># T\nx</p>"), 10000))
        << "the source view's HTML";
    Settle();

    // The menu back: nothing is rendered.
    ended.clear();
    conversions = 0;
    EXPECT_TRUE(editor->_MarkdownChangeViewer_Action());
    EXPECT_EQ(editor->ViewerMode, "WebKit");
    EXPECT_FALSE(editor->HTMLArea()->isVisible());
    EXPECT_FALSE(editor->HTMLViewButton()->Selected(0));
    EXPECT_EQ(conversions, 0);

    // The menu again, to the source; the button back renders the page.
    EXPECT_TRUE(editor->_MarkdownChangeViewer_Action());
    EXPECT_TRUE(editor->HTMLViewButton()->Selected(0));
    EXPECT_TRUE(ended.wait(10000)) << "the source view was never rendered";
    editor->HTMLViewButton()->SetSelected(0, false); // the click's own toggle
    editor->HTMLViewButton_Action(0);
    EXPECT_EQ(editor->ViewerMode, "WebKit");
    EXPECT_FALSE(editor->HTMLArea()->isVisible());
    EXPECT_EQ(editor->findChildren<QWebEngineView*>().size(), 1) << "one viewer only";
}

// The viewer loads its page once; every later render replaces the content in
// place, so it is never hidden or blanked, and shows the anchor's place.
TEST_F(PreviewTest, OnePageTakesEveryRenderInPlace) {
    // A line of the page for each line of the text.
    editor->HTMLHeader =
        QStringLiteral("<html><head><style>p { white-space: pre; }</style></head><body>");
    editor->IsOpend = true;
    editor->resize(900, 400);
    editor->show();
    Settle();
    QWebEngineView* view = editor->HTMLViewerArea();
    QSignalSpy starts(view, &QWebEngineView::loadStarted);
    const auto render = [&](const QString& text, int caret) {
        Set(editor->BodyArea(), text);
        Caret(caret);
        RenderAndShow();
        return HostilePage::Evaluate(view, "document.body.innerText").toString();
    };
    const QString text = Lines(200);
    EXPECT_TRUE(render(text, 0).contains("line 200"));
    const QString address = view->url().toString();
    const int loads = starts.size();
    for (int i = 1; i <= 3; ++i) {
        const QString changed = QString(text).replace("line 100", QString("line %1x").arg(i));
        EXPECT_TRUE(
            render(changed, changed.indexOf("line 150")).contains(QString("line %1x").arg(i)));
        EXPECT_TRUE(Page().contains(QString("line %1x").arg(i))) << "entry.html holds it too";
    }
    EXPECT_EQ(starts.size(), loads) << "no load after the first";
    EXPECT_EQ(view->url().toString(), address);
    // The anchor six lines above the caret's line is at the top.
    EXPECT_GT(HostilePage::Evaluate(view, "window.scrollY").toInt(), 0);
    EXPECT_LT(
        std::abs(HostilePage::Evaluate(
                     view, "document.getElementById('VURNViewPoint').getBoundingClientRect().top")
                     .toDouble()),
        2.0);

    // Typing keeps the page on screen while the next render starts at once.
    editor->BodyArea()->insertPlainText("y");
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(editor->ReloadTimer()->isActive());
    EXPECT_EQ(editor->ReloadTimer()->interval(), 0);
    EXPECT_TRUE(editor->InReload);
}

// A long page's first screen shows before the rest is laid out; the page
// still scrolls to the caret's anchor when it changes in place, at once after
// its load, and to its end when the caret goes there.
TEST_F(PreviewTest, ALongPageScrollsToTheAnchorAndToItsEnd) {
    app->EntryPoints.MarkdownToHTML = [](const ConversionSource& source) {
        QString html;
        for (const QString& line : (source.IsFile ? Read(source.Path) : source.Text).split('\n'))
            html += QStringLiteral("<p>") + line + QStringLiteral("</p>\n");
        return ConversionResult{true, html, {}};
    };
    // Paragraphs higher than the estimate for one not laid out yet: a
    // letter to a line.
    editor->HTMLHeader = QStringLiteral("<html><head><style>p { margin: 0; width: 1em; "
                                        "word-break: break-all; }</style></head><body>");
    editor->IsOpend = true;
    editor->resize(900, 400);
    editor->show();
    Settle();
    QWebEngineView* view = editor->HTMLViewerArea();
    const auto evaluate = [view](const char* script) {
        return HostilePage::Evaluate(view, QString::fromLatin1(script));
    };
    const auto showAt = [&](const QString& text, int caret) {
        Set(editor->BodyArea(), text);
        Caret(caret);
        RenderAndShow();
    };
    QString text = Lines(3000);
    showAt(text, 0);
    text.replace("line 1990\n", "line 1990x\n");
    showAt(text, int(text.indexOf("line 2000")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate("window.scrollY").toInt() > 0 &&
                   std::abs(evaluate("document.getElementById('VURNViewPoint')"
                                     ".getBoundingClientRect().top")
                                .toDouble()) < 2.0;
        },
        5000))
        << "the anchor is not at the top";
    EXPECT_TRUE(evaluate("document.body.textContent").toString().contains("line 1990x"));

    QTextCursor end = editor->BodyArea()->textCursor();
    end.movePosition(QTextCursor::End);
    editor->BodyArea()->setTextCursor(end);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate("var r = document.body.lastElementChild.getBoundingClientRect();"
                            "r.bottom > 0 && r.bottom <= window.innerHeight && "
                            "Math.abs(window.scrollY + window.innerHeight - "
                            "document.documentElement.scrollHeight) < 2")
                .toBool();
        },
        5000))
        << "the end is not at the viewer's foot";
}

// The viewer's script on a page of its own, in a view that is never shown
// and so draws no frame: the late elements wait until they are lifted (by a
// call, by the scripts that scroll the page, or a second after the page was
// parsed), and a page opened at a fragment is laid out whole from the start.
TEST(LazyDrawing, LateElementsWaitUntilLiftedAndAPageAtAFragmentIsWhole) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString html = QStringLiteral("<html><body>");
    for (int i = 1; i <= 400; ++i)
        html += QStringLiteral("<p>line %1</p>").arg(i);
    html += QStringLiteral("<p id=\"VURNViewPoint\">end</p></body></html>");
    const QString path = folder.filePath(QStringLiteral("entry.html"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html.toUtf8());
    file.close();
    PreviewRender::Patch same; // the first element for itself
    same.OK = true;
    same.Count = 401;
    same.From = 0;
    same.To = 1;
    same.Added = 1;
    same.HTML = QStringLiteral("<p>line 1</p>");
    const QString lateOnes = QStringLiteral(
        "[149, 150, 401].map(function (n) { return "
        "getComputedStyle(document.body.children[n - 1]).contentVisibility; }).join(' ')");
    const struct {
        const char* Fragment;
        QString Lift;       // empty: the page lifts them on its own
        const char* Before; // elements 149, 150 and the last, once parsed
    } cases[] = {
        {"", QStringLiteral("VURNDrawing.lift()"), "visible auto auto"},
        {"", PreviewRender::PatchScript(same, true), "visible auto auto"},
        {"", PreviewRender::ScrollScript(true), "visible auto auto"},
        {"", QString(), "visible auto auto"},
        {"#VURNViewPoint", QString(), "visible visible visible"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fragment + (" " + c.Lift.left(40)).toStdString());
        QWebEngineView view;
        QWebEngineScript drawing;
        drawing.setInjectionPoint(QWebEngineScript::DocumentCreation);
        drawing.setWorldId(QWebEngineScript::MainWorld);
        drawing.setSourceCode(PreviewRender::LazyDrawingScript());
        view.page()->scripts().insert(drawing);
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.load(QUrl(QUrl::fromLocalFile(path).toString() + QLatin1String(c.Fragment)));
        ASSERT_TRUE(loaded.wait(20000));
        EXPECT_EQ(HostilePage::Evaluate(&view, lateOnes).toString(), QLatin1String(c.Before));
        if (!c.Lift.isEmpty())
            HostilePage::Evaluate(&view, c.Lift);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return HostilePage::Evaluate(&view, lateOnes).toString() ==
                       QLatin1String("visible visible visible");
            },
            c.Lift.isEmpty() ? 5000 : 0));
    }
}

// A new window's page loads once: renders that end while it loads go into it
// when it has loaded, and a focus that clears InPreview starts no second
// render beside the one under way.
TEST_F(PreviewTest, RendersWhileTheFirstPageLoadsGoIntoIt) {
    // How many conversions run at once, at most; each takes a while.
    auto running = std::make_shared<std::atomic<int>>(0);
    auto most = std::make_shared<std::atomic<int>>(0);
    app->EntryPoints.MarkdownToHTML = [running, most](const ConversionSource& source) {
        const int now = ++*running;
        int seen = most->load();
        while (now > seen && !most->compare_exchange_weak(seen, now)) {
        }
        QThread::msleep(30);
        --*running;
        return ConversionResult{true, "<p>" + Read(source.Path) + "</p>", {}};
    };
    editor->resize(900, 400);
    Set(editor->BodyArea(), Lines(50));
    editor->show();
    QWebEngineView* view = editor->HTMLViewerArea();
    QSignalSpy starts(view, &QWebEngineView::loadStarted);
    for (int i = 1; i <= 3; ++i) {
        Set(editor->BodyArea(), Lines(50).replace("line 20", QString("line %1x").arg(i)));
        editor->SetPreview();
        editor->InPreview = false; // as a focus handler does
        editor->SetPreview();
        Settle();
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return HostilePage::Evaluate(view, "document.body ? document.body.innerText : ''")
                .toString()
                .contains("line 3x");
        },
        20000));
    EXPECT_EQ(most->load(), 1) << "one render at a time";
    EXPECT_EQ(starts.size(), 1) << "the first page loaded once";
}

// The changed elements go into the page in place; the page then holds what
// it would hold had it loaded the new page, and the scripts among them run.
TEST_F(PreviewTest, AChangedElementGoesInAsALoadWouldHaveIt) {
    app->EntryPoints.MarkdownToHTML = [](const ConversionSource& source) {
        return ConversionResult{true, Read(source.Path), {}};
    };
    editor->HTMLHeader = QStringLiteral("<html><head><title>t</title></head><body>\n");
    editor->HTMLFooter = QStringLiteral("\n</body>\n</html>\n");
    editor->IsOpend = true;
    editor->resize(900, 400);
    editor->show();
    Settle();
    QWebEngineView* view = editor->HTMLViewerArea();
    QSignalSpy starts(view, &QWebEngineView::loadStarted);
    QStringList blocks;
    for (int i = 0; i < 40; ++i)
        blocks << QString("<h2>%1</h2>\n\n<p>para %1 <b>b</b></p>\n\n<ul><li>%1</li></ul>").arg(i);
    const auto render = [&](const QStringList& body) {
        Set(editor->BodyArea(), body.join("\n\n"));
        RenderAndShow();
        const QString live = HostilePage::Evaluate(view, "document.body.innerHTML").toString();
        const QString loaded =
            HostilePage::Evaluate(
                view, "new DOMParser().parseFromString(" +
                          QString::fromUtf8(
                              QJsonDocument(QJsonArray{Page()}).toJson(QJsonDocument::Compact)) +
                          "[0], 'text/html').body.innerHTML")
                .toString();
        EXPECT_EQ(live.toStdString(), loaded.toStdString());
    };
    render(blocks);
    const int loads = starts.size();
    clock.Advance(1);
    blocks[5] = "<p>changed</p>";
    render(blocks);
    clock.Advance(1);
    // What a script's string literal has to escape.
    blocks[7] = QString::fromUtf8("<p title='\\\"'>\"quoted\" back\\slash \\n\ttab \u2028 \u2029 "
                                  "\x01 </script> \xe6\x97\xa5\xf0\x9f\x98\x80</p>");
    render(blocks);
    clock.Advance(1);
    blocks.prepend("<script>window.ran = (window.ran || 0) + 1;</script>");
    render(blocks);
    EXPECT_EQ(HostilePage::Evaluate(view, "window.ran").toInt(), 1);
    clock.Advance(1);
    blocks.removeLast();
    blocks.insert(20, "text between\n\n<div><p>inner</p></div>");
    render(blocks);
    EXPECT_EQ(HostilePage::Evaluate(view, "window.ran").toInt(), 1) << "the script stayed";
    EXPECT_EQ(starts.size(), loads);
}

// Pictures on hosts that never answer, or answer late, hold no render back:
// the page is in place once parsed, each keystroke goes into it at once, and
// a late picture still appears when it comes.
TEST_F(PreviewTest, TypingReachesThePageWhilePicturesNeverCome) {
    app->EntryPoints.MarkdownToHTML = [](const ConversionSource& source) {
        return ConversionResult{true, Read(source.Path), {}};
    };
    PictureHost silent;
    PictureHost late(3000);
    ASSERT_TRUE(silent.isListening() && late.isListening());
    QStringList blocks{"<h1>Title</h1>", "<p>first word</p>"};
    for (int i = 0; i < 240; ++i)
        blocks << QString("<p>para %1 <img src=\"%2\" width=\"20\" height=\"20\"></p>")
                      .arg(i)
                      .arg(i < 3 ? late.Address(i) : silent.Address(i));
    blocks << "<p>last</p>";
    Set(editor->BodyArea(), blocks.join("\n\n"));
    editor->IsOpend = true;
    editor->resize(900, 400);
    QWebEngineView* view = editor->HTMLViewerArea();
    QSignalSpy starts(view, &QWebEngineView::loadStarted);
    editor->show();
    const auto pageText = [&] {
        return HostilePage::Evaluate(view, "document.body ? document.body.innerText : ''")
            .toString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageText().contains("last"); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.Requests() > 0; }, 10000))
        << "the page asked for its pictures";

    // Each keystroke, typed a while after the last, reaches the page well
    // before a wait for the pictures would end.
    QElapsedTimer since;
    QString word = "first";
    for (int i = 0; i < 4; ++i) {
        clock.Advance(1);
        QTextCursor cursor = editor->BodyArea()->textCursor();
        cursor.setPosition(int(editor->BodyArea()->toPlainText().indexOf(word) + word.size()));
        editor->BodyArea()->setTextCursor(cursor);
        since.start();
        editor->BodyArea()->insertPlainText("x");
        word += "x";
        EXPECT_TRUE(QTest::qWaitFor([&] { return pageText().contains(word + " word"); }, 2000))
            << "keystroke " << i + 1 << " not in the page after " << since.elapsed() << " ms";
        QTest::qWait(300);
    }
    EXPECT_EQ(starts.size(), 1) << "the page loaded once";
    // The picture that answers late appears; the text typed is shown.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return HostilePage::Evaluate(view, "document.images[0].naturalWidth").toInt() == 8; },
        20000))
        << "the late picture never appeared";
    EXPECT_TRUE(editor->LastPreviewText == editor->BodyArea()->toPlainText())
        << "the last text typed counts as shown";
}

TEST_F(PreviewTest, ThePreviewButtonHasItsPictureAndHelp) {
    EXPECT_FALSE(editor->PreViewButton()->Icon(0).isNull());
    EXPECT_EQ(editor->PreViewButton()->HelpTag(0), "Preview");
    EXPECT_EQ(editor->HTMLViewButton()->HelpTag(0), "HTML View");
    EXPECT_EQ(editor->ShareOffButton()->HelpTag(0), "Share this entry");
    EXPECT_EQ(editor->ViewButton()->HelpTag(0), "View Page");
}

// ---- The server's preview ----

namespace {

class ServerPreviewTest : public EditorTest {
protected:
    StandInServer server;
    int site = 0;
    EditEntry* editor = nullptr;
    QList<QUrl> sheets;
    QStringList asked;
    std::optional<QString> answer;

    void SetUp() override {
        EditorTest::SetUp();
        server.AddUser("melody", "sign-in", "web-services");
        site = server.AddSite("Blog");
        editor = MakeEditor();
        editor->BlogID = site;
        // v2 settings hold the sign-in password.
        Save("melody", "sign-in", "v2", server.AdminCGI());
        editor->BodyArea()->setPlainText("# A & B + C\n\nSome *text*");
        editor->MoreArea()->setPlainText("More");
        editor->YMDField()->setText("2026-01-02");
        editor->HMSField()->setText("03:04:05");
        PreviewSeams::SheetShower() = [this](PreviewWindow* sheet) {
            sheets << sheet->PreviewHTMLViewer()->page()->requestedUrl();
            EXPECT_EQ(sheet->size(), editor->size());
            sheet->deleteLater();
        };
        PreviewSeams::PasswordAsker() = [this](QWidget*, const QString& user) {
            asked << user;
            return answer;
        };
    }
    void TearDown() override {
        PreviewSeams::SheetShower() = [](PreviewWindow* sheet) { sheet->exec(); };
        PreviewSeams::PasswordAsker() = nullptr;
        EditorTest::TearDown();
    }
    // The settings saved last, which the preview signs in with.
    void Save(const QString& user, const QString& password, const QString& version,
              const QString& adminCGI) {
        app->Username = user;
        app->Password = password;
        app->APIVersion = version;
        app->AdminCGI = adminCGI;
    }
    // Starts the editor's preview and waits until it has been handled.
    void Preview(bool inBrowser) {
        editor->BuildEntryPreview(inBrowser);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !editor->PreviewPending(); }, 20000));
    }
    StandInServer::Request LastPost() const {
        const auto requests = server.Requests();
        return requests.isEmpty() ? StandInServer::Request() : requests.last();
    }
};

} // namespace

TEST_F(ServerPreviewTest, TheRedirectsAddressOpensInTheSheetWithTheFormSent) {
    editor->EntryJSON = QJsonObject{
        {"categoryId", 5}, {"categoryIds", QJsonArray{"5", "7"}}, {"tags", QJsonObject{}}};
    EXPECT_TRUE(editor->_FilePreview_Action());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !editor->PreviewPending(); }, 20000));
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.at(0).toString(),
              server.Origin() + QString("/site%1/mt-preview-1.html").arg(site));
    const StandInServer::Request post = LastPost();
    EXPECT_EQ(post.Field("__mode"), "preview_entry");
    EXPECT_EQ(post.Field("title"), "A & B + C");
    EXPECT_EQ(post.Field("text"), "Some *text*");
    EXPECT_EQ(post.Field("text_more"), "More");
    EXPECT_EQ(post.Field("blog_id"), QString::number(site));
    EXPECT_EQ(post.Field("category_ids"), "5,7");
    EXPECT_EQ(post.Field("tags"), "");
    EXPECT_EQ(post.Field("authored_on_date"), "2026-01-02");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_FALSE(editor->DeployProgressWheel()->isVisible());
}

TEST_F(ServerPreviewTest, AFramedPageAndTheBrowser) {
    server.SetPreviewInNewWindow(false);
    UrlCatcher browser;
    EXPECT_TRUE(editor->_FilePreviewInBrowser_Action());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !editor->PreviewPending(); }, 20000));
    EXPECT_TRUE(sheets.isEmpty());
    ASSERT_EQ(browser.Opened.size(), 1);
    EXPECT_TRUE(browser.Opened.at(0).toString().endsWith("/mt-preview-1.html"));
}

// Where no browser takes the preview's page (the test platform has none), the
// editor says which page could not be opened and why.
TEST_F(ServerPreviewTest, APageThatNoBrowserOpensIsSaidSo) {
    server.SetPreviewInNewWindow(false);
    Preview(true);
    EXPECT_TRUE(sheets.isEmpty());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].Message.endsWith("/mt-preview-1.html could not be opened."))
        << prompts[0].Message.toStdString();
    EXPECT_EQ(prompts[0].Explanation, app->kErrorNoLauncher());
    EXPECT_EQ(prompts[0].Parent, editor);
}

// v4 settings hold the Web Services password: it is never sent to the
// administration script; the sign-in password is asked for first.
TEST_F(ServerPreviewTest, TheWebServicesPasswordIsNeverSentAndTheSignInOneAskedFor) {
    Save("melody", "web-services", "v4", server.AdminCGI());
    answer = std::nullopt;
    Preview(false);
    EXPECT_EQ(asked, QStringList{"melody"});
    EXPECT_TRUE(server.Requests().isEmpty()); // cancelled: nothing sent, nothing said
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(sheets.isEmpty());

    asked.clear();
    answer = QString("sign-in");
    Preview(false);
    EXPECT_EQ(asked, QStringList{"melody"});
    EXPECT_EQ(sheets.size(), 1);
    for (const StandInServer::Request& request : server.Requests())
        EXPECT_EQ(request.Field("password"), "sign-in");
    // Kept for the rest of the run: the next preview does not ask.
    Preview(false);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(sheets.size(), 2);
    EXPECT_EQ(LastPost().Field("password"), "sign-in");
}

// An administration script saved after the editor opened serves its preview;
// the settings the editor deploys with stay those it opened with.
TEST_F(ServerPreviewTest, AScriptSavedLaterServesAnOpenEditor) {
    Save("melody", "sign-in", "v2", QString());
    Preview(false);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.at(0).Explanation, App::kErrorPreviewNoScript());
    EXPECT_TRUE(sheets.isEmpty());

    const QJsonValue opened = editor->APISettings;
    Save("melody", "sign-in", "v2", server.AdminCGI());
    Preview(false);
    EXPECT_EQ(prompts.size(), 1);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(LastPost().Field("username"), "melody");
    EXPECT_EQ(editor->APISettings, opened);
}

TEST_F(ServerPreviewTest, WithoutAnAddressAReasonShowsAndNothingOpens) {
    Save("nobody", "x", "v2", server.AdminCGI());
    answer = std::nullopt; // the prompt cancelled
    UrlCatcher browser;
    Preview(true);
    EXPECT_TRUE(sheets.isEmpty());
    EXPECT_TRUE(browser.Opened.isEmpty());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.at(0).Explanation.contains("nobody")) << prompts.at(0).Explanation;

    Save("melody", "sign-in", "v2", QString());
    Preview(false);
    EXPECT_EQ(prompts.size(), 2);
    EXPECT_TRUE(sheets.isEmpty());
}

// An administration script that takes the form and never answers: the
// preview waits off the window's thread, and the editor takes keys meanwhile.
TEST_F(ServerPreviewTest, ASilentScriptLeavesTheEditorTakingKeys) {
    StandInServer::Page silent;
    silent.Stall = true;
    server.AddPage("/cgi-bin/mt/silent.cgi", silent);
    Save("melody", "sign-in", "v2", server.Origin() + "/cgi-bin/mt/silent.cgi");
    editor->show();
    editor->BuildEntryPreview(false);
    ASSERT_TRUE(editor->PreviewPending());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !server.Requests().isEmpty(); }, 10000));
    editor->BodyArea()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->BodyArea(), " typed");
    EXPECT_TRUE(editor->BodyArea()->toPlainText().endsWith("Some *text* typed"));
    EXPECT_TRUE(editor->PreviewPending());
    editor->BuildEntryPreview(false); // one at a time
    EXPECT_EQ(server.Requests().size(), 1);
    EXPECT_TRUE(sheets.isEmpty());
}

// A "<" typed where no tag was opens one that runs on over the next lines to
// the first ">": the blocks it reaches, up to the next "<", are coloured
// again, and the colours are those of the whole text coloured anew.
TEST(SourceColouringArea, ATagOpenedByATypedBracketReachesTheLaterBlocks) {
    const QString source = QStringLiteral("<p>first</p>\nopened here\nstill open\nd > e\n"
                                          "after \"q\"\n<b>next</b>\nlast");
    QPlainTextEdit area;
    area.setReadOnly(true);
    SourceColouring::Colourer colourer(&area);
    area.setPlainText(source);
    colourer.Finish();
    QTextCursor cursor(area.document());
    cursor.setPosition(int(source.indexOf("opened")));
    cursor.insertText(QStringLiteral("<"));
    colourer.Finish();

    QPlainTextEdit fresh;
    SourceColouring::Colourer anew(&fresh);
    fresh.setPlainText(area.toPlainText());
    anew.Finish();
    EXPECT_EQ(BlockColours(area), BlockColours(fresh));
    // The tag's yellow reaches the fourth line, up to its ">".
    const QTextBlock fourth = area.document()->findBlockByNumber(3);
    ASSERT_FALSE(fourth.layout()->formats().isEmpty());
    EXPECT_EQ(fourth.layout()->formats().first().format.foreground().color(),
              SourceColouring::ColourOf(SourceColouring::Tag));
}
