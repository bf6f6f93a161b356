/*
 * Takes printing from the page setup string to the finished PDF, and checks that the editor's
 * print commands ask their questions in the right order. Successful prints go into a temporary
 * folder and are read back with QPdfDocument, so the tests judge the output itself. For the
 * command tests a fixture replaces both dialogs with callbacks that log a step, answer from the
 * fixture's fields and point the printer at a file. The callbacks read those fields when they run,
 * so a test must set them before it triggers the action.
 */
#include "EditingFixture.h"

#include "editor/TextPrinting.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

// The four margins all differ (left 12, top 10, right 8, bottom 6), so an encoder or decoder that
// swaps two of them fails the comparison.
QPageLayout A5Landscape() {
    return QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(12, 10, 8, 6),
                       QPageLayout::Millimeter);
}

TEST(PageSetupText, RoundTripAndDamage) {
    const QString text = TextPrinting::EncodePageSetup(A5Landscape());
    EXPECT_EQ(text, "size=A5;orientation=landscape;margins=12,10,8,6;units=mm");
    const auto back = TextPrinting::DecodePageSetup(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEquivalentTo(A5Landscape()));

    // A page given by its measures has no paper name to store, so the points are compared instead
    // of an id.
    const QPageLayout custom(QPageSize(QSizeF(300, 400), QPageSize::Point), QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    const auto customBack = TextPrinting::DecodePageSetup(TextPrinting::EncodePageSetup(custom));
    ASSERT_TRUE(customBack);
    EXPECT_EQ(customBack->pageSize().size(QPageSize::Point), QSizeF(300, 400));

    // Each string but the empty one and the last spoils or omits a part: missing keys, an unknown
    // paper, orientation or unit, three margins for four, a margin that is no number. The decoder
    // must then give nothing, not a half-filled layout.
    for (const char* damaged :
         {"", "size=A5", "size=Nope;orientation=portrait;margins=1,1,1,1;units=mm",
          "size=A5;orientation=sideways;margins=1,1,1,1;units=mm",
          "size=A5;orientation=portrait;margins=1,1,1;units=mm",
          "size=A5;orientation=portrait;margins=1,x,1,1;units=mm",
          "size=A5;orientation=portrait;margins=1,1,1,1;units=furlong", "garbage"})
        EXPECT_FALSE(TextPrinting::DecodePageSetup(damaged)) << damaged;
}

QString PdfText(const QString& path, int* pages) {
    QPdfDocument pdf;
    EXPECT_EQ(pdf.load(path), QPdfDocument::Error::None);
    *pages = pdf.pageCount();
    QString all;
    for (int i = 0; i < pdf.pageCount(); ++i)
        all += pdf.getAllText(i).text() + QChar('\n');
    // The newline after each page keeps the last word of one page from running into the first of
    // the next.
    return all;
}

TEST(PrintPlainText, PagesAndTextReadBack) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("out.pdf"));
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("Line %1 of the entry").arg(i);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    const auto result = TextPrinting::PrintPlainText(printer, lines.join('\n'), font);
    ASSERT_TRUE(result.Started);
    int pages = 0;
    const QString text = PdfText(dir.filePath("out.pdf"), &pages);
    // The count the printing code reports must be that of the file it wrote.
    EXPECT_EQ(pages, result.Pages);
    // About 60 lines of 12 points fit a page of A4 with 1 cm margins.
    EXPECT_GE(pages, 3);
    // 200 lines at about 60 a page come to 3.3, so four pages; the range leaves one page either
    // way for differing font metrics.
    EXPECT_LE(pages, 5);
    // Finding both the first and the last line shows that nothing was cut off at either end.
    EXPECT_TRUE(text.contains("Line 0 of the entry"));
    EXPECT_TRUE(text.contains("Line 199 of the entry"));
}

TEST(PrintPlainText, APrinterThatCannotStart) {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName("/nonexistent-folder/out.pdf");
    EXPECT_FALSE(TextPrinting::PrintPlainText(printer, "x", QFont()).Started);
}

class PrintFlowTest : public EditingTest {
protected:
    QTemporaryDir dir;
    QStringList steps;
    bool confirmSetup = true;
    bool confirmPrint = true;
    QPageLayout chosen = A5Landscape();
    // Stays empty until the print dialog runs, and then holds the layout the printer arrived with.
    std::optional<QPageLayout> printerLayout;
    QString output;

    void SetUp() override {
        // The base goes first, so nothing it sets up can replace the two dialogs installed below.
        EditingTest::SetUp();
        output = dir.filePath("print.pdf");
        EditorServices::Get().PageSetupDialog = [this](QWidget*, QPageLayout& layout) {
            // Logged before the chosen layout overwrites it, so the step shows what the dialog
            // started from.
            steps << "setup:" + TextPrinting::EncodePageSetup(layout);
            if (confirmSetup)
                layout = chosen;
            return confirmSetup;
        };
        EditorServices::Get().PrintDialog = [this](QWidget*, QPrinter& printer) {
            steps << "print";
            printerLayout = printer.pageLayout();
            printer.setOutputFormat(QPrinter::PdfFormat);
            // Set even when the answer will be a cancel, so that a print started by mistake would
            // leave a file for the test to find.
            printer.setOutputFileName(output);
            return confirmPrint;
        };
    }
};

TEST_F(PrintFlowTest, FirstPrintAsksForThePageSetupFromTheApplicationsLast) {
    app->PageSetupSettings = TextPrinting::EncodePageSetup(
        QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(1, 1, 1, 1),
                    QPageLayout::Inch));
    // Copied because confirming the setup overwrites the application's string, and the first step
    // must be compared with the old one.
    const QString appSetup = app->PageSetupSettings;
    Put(body, "Body text|");
    editing->_FilePrint_Action();
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps.at(0), "setup:" + appSetup);
    EXPECT_EQ(steps.at(1), "print");
    // The print dialog starts from the confirmed setup: paper and orientation stay.
    ASSERT_TRUE(printerLayout);
    EXPECT_EQ(printerLayout->pageSize().id(), QPageSize::A5);
    EXPECT_EQ(printerLayout->orientation(), QPageLayout::Landscape);
    EXPECT_EQ(editing->PageSetupSettings, TextPrinting::EncodePageSetup(A5Landscape()));
    EXPECT_EQ(app->PageSetupSettings, editing->PageSetupSettings);
    int pages = 0;
    EXPECT_TRUE(PdfText(output, &pages).contains("Body text"));
    EXPECT_EQ(pages, 1);

    // Confirmed once: the next Print goes straight to the print dialog.
    steps.clear();
    editing->_FilePrint_Action();
    EXPECT_EQ(steps, QStringList{"print"});
}

TEST_F(PrintFlowTest, CancelledSetupBeepsAndPrintsNothing) {
    confirmSetup = false;
    editing->_FilePrint_Action();
    // One step means that the print dialog never opened.
    EXPECT_EQ(steps.size(), 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(editing->PageSetupSettings.isEmpty());
    EXPECT_TRUE(app->PageSetupSettings.isEmpty());
}

TEST_F(PrintFlowTest, PageSetupStartsFromTheEditorsOwn) {
    editing->PageSetupSettings = TextPrinting::EncodePageSetup(A5Landscape());
    app->PageSetupSettings = "size=Letter;orientation=portrait;margins=1,1,1,1;units=in";
    confirmSetup = false;
    editing->_FilePageSetup_Action();
    EXPECT_EQ(steps, QStringList{"setup:" + TextPrinting::EncodePageSetup(A5Landscape())});
    // The dialog was cancelled, so the application's string must be as it was.
    EXPECT_EQ(app->PageSetupSettings, "size=Letter;orientation=portrait;margins=1,1,1,1;units=in");
}

TEST_F(PrintFlowTest, OnlyTheFocusedAreaIsPrinted) {
    editing->PageSetupSettings = TextPrinting::EncodePageSetup(A5Landscape());
    Put(body, "BODYTEXT");
    // The braces mark a selection and are not part of the text, as the search for MORETEXT below
    // shows.
    Put(more, "MORE{TEXT}");
    more->setFocus();
    // Focus can change later than the call that asks for it, and the action prints the area that
    // has it, so the test waits for the change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editing->FocusedTextArea() == more; }))
        << "the extended area never took the focus";
    editing->_FilePrint_Action();
    int pages = 0;
    const QString text = PdfText(output, &pages);
    EXPECT_TRUE(text.contains("MORETEXT")); // a selection does not limit it
    EXPECT_FALSE(text.contains("BODYTEXT"));
}

TEST_F(PrintFlowTest, APrinterThatCannotStartGivesAClearError) {
    editing->PageSetupSettings = TextPrinting::EncodePageSetup(A5Landscape());
    output = "/nonexistent-folder/print.pdf";
    editing->_FilePrint_Action();
    EXPECT_EQ(errors, QStringList{App::kErrorPrinterStart()});
}

TEST_F(PrintFlowTest, CancelledPrintDialogDoesNothing) {
    editing->PageSetupSettings = TextPrinting::EncodePageSetup(A5Landscape());
    confirmPrint = false;
    editing->_FilePrint_Action();
    // Unlike a cancelled page setup, which beeps once, a cancelled print dialog is silent.
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(QFile::exists(output));
}

} // namespace
