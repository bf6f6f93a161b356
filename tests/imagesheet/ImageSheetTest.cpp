/*
 * Drives the real image sheet through its widgets and handlers, first over a small editor window
 * and then against a local server that records what is uploaded. The fixture replaces the sheet's
 * beep, file choice and reveal steps and fixes the app settings that shape the inserted text.
 * Drawing, settling after a resize and uploading finish later in the event loop, so the tests wait
 * for a visible sign before they compare. A sheet that closes destroys itself, which is why tests
 * that wait for an upload to succeed watch a QPointer instead of the sheet. The last test takes
 * pictures for a person.
 */
#include "imagesheet/ImageSheet.h"
#include "imagesheet/ImageSheetEditor.h"
#include "uploads/Register.h"

#include "tests/support/AppTestSupport.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The object exists for its constructor, which is handed the call that registers the upload
// pipeline; nothing else refers to it.
static const AppTestSupport::AtStart kRegister([] { RegisterUploadPipeline(); });

// An editor window with one text area, standing in for the entry editor.
class StandInEditor : public QWidget, public ImageSheetEditor {
public:
    // The text area and the layout get this window as their parent, so Qt deletes them with it and
    // the plain pointers need no clean-up.
    StandInEditor() {
        area = new QPlainTextEdit(this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(area);
        resize(800, 600);
    }
    QWidget* EditorWindow() override { return this; }
    QPlainTextEdit* FocusedTextArea() override { return area; }
    int SheetBlogID() const override { return BlogID; }
    QString EditorEndpoint() const override { return Endpoint; }
    void SetOGImage(const QString& url, const QString& id) override {
        OGImageURL = url;
        OGImageID = id;
        ++OGImageSets;
    }
    void SetImageSheetDialog(QWidget* sheet) override { Dialog = sheet; }

    QPlainTextEdit* area = nullptr;
    // The blog and the endpoint stay 0 and empty in the tests that send nothing. The upload
    // fixture fills them in, because the sheet compares the endpoint with the app's before it
    // sends.
    int BlogID = 0;
    QString Endpoint;
    QString OGImageURL, OGImageID;
    int OGImageSets = 0;
    // A QPointer turns null when the sheet is deleted, so the tests can see from here that a
    // closed sheet is really gone.
    QPointer<QWidget> Dialog;
};

// Draws an opaque picture of three upright bands, so a preview pixel that shows the picture has
// full alpha. The last band takes what the division by three leaves: at a width of 400 the bands
// are 133, 133 and 134 wide.
QImage Bands(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, w / 3, h), Qt::red);
    painter.fillRect(QRect(w / 3, 0, w / 3, h), Qt::green);
    painter.fillRect(QRect(2 * w / 3, 0, w - 2 * (w / 3), h), Qt::blue);
    return image;
}

// A JPEG whose EXIF block says "turn 90 degrees clockwise to show".
QByteArray WithOrientation6(const QByteArray& jpeg) {
    // The lengths are given by hand because the data contains zero bytes; without them QByteArray
    // would stop at the first one.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12);
    tiff += QByteArray(4, '\0');
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // The length field counts its own two bytes but not the marker before it, and is written high
    // byte first. Here the block is 8 + 2 + 12 + 4 = 26 bytes, 32 with its six-byte header, so the
    // length is 34.
    const quint16 length = quint16(app1.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += app1;
    // The segment goes right behind the two bytes that open a JPEG; the rest of the file follows
    // unchanged.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Gives a test one shown editor, a temporary folder for its pictures and counters for what the
// sheet would otherwise do to the user's desktop. The sheet and the fixture share the steps
// returned by Steps(), so these are put back both before and after a test.
class ImageSheetTest : public AppTestSupport::WindowTest {
protected:
    QTemporaryDir dir;
    std::unique_ptr<StandInEditor> editor;
    int beeps = 0;
    QString chosen;

    void SetUp() override {
        WindowTest::SetUp();
        ResetSteps();
        Steps().Beep = [this] { ++beeps; };
        // The member is read when the sheet asks for a file, not when the step is installed, so a
        // test sets chosen just before it calls SelectButton_Action.
        Steps().ChooseFile = [this](QWidget*) { return chosen; };
        Steps().Reveal = [](const QString&) { return true; };
        // The expected texts below depend on these settings: Markdown unless a test ticks HTML, a
        // closing " />" for XHTML, and a name clash that is reported because nothing is renamed
        // automatically.
        app->ImageInsertAsHTML = false;
        app->TextFormat = QStringLiteral("Markdown");
        app->EmptyElementSuffix = QStringLiteral("XHTML");
        app->autoRenameIfExists = QStringLiteral("false");
        app->normalizeOrientation = QStringLiteral("true");
        app->IsMavericks = false;
        editor = std::make_unique<StandInEditor>();
        editor->show();
    }
    void TearDown() override {
        // The editor goes first, while the replaced steps still work. They capture this fixture,
        // so they must be reset before it is destroyed.
        editor.reset();
        ResetSteps();
    }
    QString Picture(const QString& name, int w, int h) {
        const QString path = dir.filePath(name);
        // With no format given, Qt picks it from the name's extension, so the same helper writes
        // JPEG and PNG. The quality of 95 matters for the JPEGs.
        EXPECT_TRUE(Bands(w, h).save(path, nullptr, 95));
        return path;
    }
    // The returned sheet is not the test's to delete: it goes away by itself after closing. A null
    // result is reported but does not stop the test.
    ImageSheet* Open(const QString& file = QString(), bool og = true) {
        ImageSheet* sheet = ImageSheet::Open(editor.get(), file, og);
        EXPECT_NE(sheet, nullptr);
        return sheet;
    }
    // 50 %, a square thumbnail that is the og:image, inserted as HTML centred:
    // the options a newcomer sets.
    static void ChooseTheNewcomersOptions(ImageSheet* sheet) {
        // The slider has to leave 100 first, because the thumbnail box is off at full size. After
        // a box or menu is set from code its handler is called by hand, so the sheet reacts as it
        // would to the user. Index 1 of the og:image menu stands for the thumbnail and index 2 of
        // the insert menu for centred.
        sheet->SizeSlider()->setValue(50);
        sheet->CreateThmbCheckBox()->setChecked(true);
        sheet->CreateThmbCheckBox_Action();
        sheet->ConvertThmbCheckBox()->setChecked(true);
        sheet->ConvertThmbCheckBox_Action();
        sheet->OGCB()->setChecked(true);
        sheet->OGCB_Action();
        sheet->OGMenu()->setCurrentIndex(1);
        sheet->OGMenu_Change();
        sheet->AsHTMLCheckBox()->setChecked(true);
        sheet->AsHTMLCheckBox_Action();
        sheet->InsertMenu()->setCurrentIndex(2);
    }
    static void WaitForPreview(ImageSheet* sheet) {
        // The preview is drawn after the load has returned. A failed ASSERT leaves this helper
        // alone, and the calling test goes on to its own checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bool(sheet->PreviewReady()); }));
    }
};

// ---- Opening and closing ----

TEST_F(ImageSheetTest, OpensEmptyOrSmallerWithoutAnOGImageField) {
    ImageSheet* sheet = Open();
    EXPECT_EQ(sheet->size(), QSize(554, 318));
    EXPECT_FALSE(sheet->OKButton()->isEnabled());
    EXPECT_TRUE(sheet->DropLabel()->isVisible());
    EXPECT_FALSE(sheet->OGCB()->isHidden());
    EXPECT_TRUE(sheet->OGMenu()->isHidden());
    EXPECT_EQ(editor->Dialog, sheet);
    sheet->CancelButton_Action();
    // The sheet is deleted after the handler has returned, once the event loop runs, so the test
    // has to wait and must not touch the old pointer again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(editor->Dialog.isNull()); }));

    ImageSheet* small = Open(QString(), false);
    // Without the og:image row the sheet is 20 points smaller both ways, which keeps the
    // difference of 236. The preview square is the sheet's height less 48, so 298 gives 250, and
    // the label's top is 250 / 2 + 1 = 126.
    EXPECT_EQ(small->size(), QSize(534, 298));
    EXPECT_EQ(small->minimumSize(), QSize(534, 298));
    EXPECT_TRUE(small->OGCB()->isHidden());
    EXPECT_EQ(small->Preview()->size(), QSize(250, 250));
    EXPECT_EQ(small->DropLabel()->y(), 126);
    // The button keeps 10 points to the right and bottom edges: 434 + 90 = 524 of 534, and 268 +
    // 20 = 288 of 298.
    EXPECT_EQ(small->OKButton()->geometry(), QRect(434, 268, 90, 20));
    small->close();
}

// ---- Loading ----

TEST_F(ImageSheetTest, ALoadFillsTheFieldsAndDrawsThePreview) {
    const struct {
        QString name;
        int w, h;
        QString alt, thumbnail;
        QRect drawn;
    } cases[] = {
        {"photo.jpg", 1080, 720, "photo", "photo-thumb.jpg", {0, 45, 270, 180}},
        {"my.photo.JPG", 300, 200, "my.photo", "my.photo-thumb.JPG", {0, 45, 270, 180}},
        {"portrait.png", 720, 1080, "portrait", "portrait-thumb.png", {45, 0, 180, 270}},
        {"small.png", 90, 60, "small", "small-thumb.png", {0, 45, 270, 180}},
    };
    for (const auto& c : cases) {
        ImageSheet* sheet = Open(Picture(c.name, c.w, c.h));
        EXPECT_EQ(sheet->NameField()->text(), c.name);
        EXPECT_EQ(sheet->AltField()->text(), c.alt);
        EXPECT_EQ(sheet->tNameField()->text(), c.thumbnail);
        EXPECT_EQ(sheet->WidthField()->text(), QString::number(c.w));
        EXPECT_EQ(sheet->HeightField()->text(), QString::number(c.h));
        EXPECT_EQ(sheet->OrigW, c.w);
        EXPECT_EQ(sheet->OrigH, c.h);
        EXPECT_TRUE(sheet->SetImage);
        EXPECT_TRUE(sheet->OKButton()->isEnabled());
        EXPECT_FALSE(sheet->ViewButton()->isHidden());
        EXPECT_TRUE(sheet->DropLabel()->isHidden());
        WaitForPreview(sheet);
        const QImage preview = sheet->Preview()->Picture();
        // The size is asserted because the pixels read below would lie outside a smaller picture.
        ASSERT_EQ(preview.size(), QSize(270, 270)) << c.name;
        // One point lies two pixels inside the drawn picture and the other two pixels outside it,
        // on the side that has a margin: at x 43 for the portrait, at y 43 for the landscapes. The
        // margins must stay transparent, so alpha alone tells the two apart.
        const QPoint inside = c.drawn.topLeft() + QPoint(2, 2);
        const QPoint outside =
            c.drawn.left() > 0 ? QPoint(c.drawn.left() - 2, 135) : QPoint(135, c.drawn.top() - 2);
        EXPECT_EQ(qAlpha(preview.pixel(inside)), 255) << c.name;
        EXPECT_EQ(qAlpha(preview.pixel(outside)), 0) << c.name;
        sheet->close();
    }
}

// The thumbnail's name follows a renamed file until the user names the
// thumbnail; a new image starts over.
TEST_F(ImageSheetTest, TheThumbnailNameFollowsTheFileNameUntilTyped) {
    ImageSheet* sheet = Open(Picture(QStringLiteral("photo.jpg"), 400, 300));
    sheet->NameField()->selectAll();
    // The name is typed with key events because QLineEdit tells edits by the user from text set by
    // code, and this rule is about what the user typed.
    QTest::keyClicks(sheet->NameField(), QStringLiteral("photo-2.jpg"));
    EXPECT_EQ(sheet->tNameField()->text(), QStringLiteral("photo-2-thumb.jpg"));
    // The thumbnail's name field is off until a thumbnail is wanted, and a disabled field would
    // ignore the keys sent next.
    sheet->CreateThmbCheckBox()->setChecked(true);
    sheet->CreateThmbCheckBox_Action();
    ASSERT_TRUE(sheet->tNameField()->isEnabled());
    sheet->tNameField()->selectAll();
    QTest::keyClicks(sheet->tNameField(), QStringLiteral("small.jpg"));
    sheet->NameField()->selectAll();
    QTest::keyClicks(sheet->NameField(), QStringLiteral("photo-3.jpg"));
    EXPECT_EQ(sheet->tNameField()->text(), QStringLiteral("small.jpg")); // the user's own
    // Typed back to the derived name, it follows again.
    sheet->tNameField()->selectAll();
    QTest::keyClicks(sheet->tNameField(), QStringLiteral("photo-3-thumb.jpg"));
    // Three backspaces take "jpg" away and leave "photo-3.", then "png" is typed. The thumbnail's
    // name must keep up with these edits, since it matches the derived name again.
    QTest::keyClick(sheet->NameField(), Qt::Key_End);
    QTest::keyClick(sheet->NameField(), Qt::Key_Backspace);
    QTest::keyClick(sheet->NameField(), Qt::Key_Backspace);
    QTest::keyClick(sheet->NameField(), Qt::Key_Backspace);
    QTest::keyClicks(sheet->NameField(), QStringLiteral("png"));
    EXPECT_EQ(sheet->tNameField()->text(), QStringLiteral("photo-3-thumb.png"));
    sheet->tNameField()->selectAll();
    // The thumbnail now has a name of the user's own, which the next load must drop. Renaming the
    // new file afterwards shows that following is on again, not merely that the field was filled
    // once.
    QTest::keyClicks(sheet->tNameField(), QStringLiteral("mine.png"));
    ASSERT_TRUE(sheet->SetCanvas(Picture(QStringLiteral("other.png"), 200, 100)));
    EXPECT_EQ(sheet->tNameField()->text(), QStringLiteral("other-thumb.png"));
    sheet->NameField()->selectAll();
    QTest::keyClicks(sheet->NameField(), QStringLiteral("b.png"));
    EXPECT_EQ(sheet->tNameField()->text(), QStringLiteral("b-thumb.png"));
    sheet->close();
}

// The drop area is lit while a file is dragged over it and goes dark when the
// drag ends: by leaving, by a drop that the sheet refuses (a PDF, a beep) and
// by one it takes.
TEST_F(ImageSheetTest, TheDropAreaIsLitOnlyWhileTheDragLasts) {
    ImageSheet* sheet = Open();
    const QString pdf = TestFiles::Write(dir.filePath(QStringLiteral("paper.pdf")), "%PDF-1.4");
    const QString photo = Picture(QStringLiteral("photo.png"), 40, 30);
    ImageDropRect* area = sheet->DropRoundRectangle();
    const QPoint middle = sheet->Preview()->rect().center();
    // The mime data lives on the stack, and the event holds just a pointer to it. That works
    // because sendEvent delivers the event before it returns.
    auto drag = [&](const QString& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sheet->Preview(), &enter);
        // The area lights up for the PDF as well; whether the file is accepted is decided at the
        // drop.
        EXPECT_EQ(area->BorderWidth(), 12) << "lit while dragged over";
        EXPECT_EQ(area->Fill(), QColor(175, 214, 255));
    };
    auto drop = [&](const QString& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDropEvent event(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sheet->Preview(), &event);
    };
    auto expectDark = [&](const char* after) {
        EXPECT_EQ(area->BorderWidth(), 8) << after;
        EXPECT_EQ(area->Fill(), QColor(Qt::white)) << after;
    };

    drag(pdf);
    QDragLeaveEvent leave;
    QApplication::sendEvent(sheet->Preview(), &leave);
    expectDark("after the drag left");

    drag(pdf);
    drop(pdf);
    EXPECT_EQ(beeps, 1) << "a PDF is refused with a beep";
    EXPECT_TRUE(sheet->UploadItem().isEmpty());
    EXPECT_TRUE(area->isVisible());
    expectDark("after a refused drop");

    // A picture after the refused PDF shows that the refusal left the sheet ready for another
    // drag.
    drag(photo);
    drop(photo);
    EXPECT_EQ(sheet->UploadItem(), photo);
    expectDark("after a drop it took");
    sheet->close();
}

TEST_F(ImageSheetTest, AFileThatIsNoPictureChangesNothing) {
    ImageSheet* sheet = Open(Picture(QStringLiteral("photo.jpg"), 400, 300));
    const QString text = TestFiles::Write(dir.filePath(QStringLiteral("notes.txt")), "words");
    // The wrong extension costs a beep and no message: the prompt counted further down is the
    // first one.
    sheet->Preview_DropObject(text);
    EXPECT_EQ(beeps, 1);
    // An image extension on bytes that are no picture: a message naming it.
    const QString broken = TestFiles::Write(dir.filePath(QStringLiteral("broken.jpg")), "words");
    sheet->SetImage = false;
    // The extension lets this file through, so the refusal comes from reading it. The message
    // gives the bare file name without its folder.
    EXPECT_FALSE(sheet->SetCanvas(broken));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.at(0).Message,
              QStringLiteral("\"broken.jpg\" could not be read as a picture."));
    // An empty one: in the words of every other place that takes files.
    EXPECT_FALSE(sheet->SetCanvas(TestFiles::Write(dir.filePath(QStringLiteral("none.jpg")), "")));
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts.at(1).Message, QStringLiteral("\"none.jpg\" is empty."));
    // After three refused files the name, the alternative text and the file to upload must still
    // belong to the first picture; a load that fills fields before it has read the file would fail
    // here.
    EXPECT_EQ(sheet->NameField()->text(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(sheet->AltField()->text(), QStringLiteral("photo"));
    EXPECT_EQ(sheet->UploadItem(), dir.filePath(QStringLiteral("photo.jpg")));
    sheet->close();
}

// The fields describe the upright picture the server keeps.
TEST_F(ImageSheetTest, AnOrientedPhotoLoadsUpright) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The stored picture is 1200x800, and the orientation added to it turns it by a quarter, so
    // the fields must show 800 and 1200.
    Bands(1200, 800).save(&buffer, "JPEG", 90);
    const QString path =
        TestFiles::Write(dir.filePath(QStringLiteral("turned.jpg")), WithOrientation6(jpeg));
    ImageSheet* sheet = Open(path);
    EXPECT_EQ(sheet->WidthField()->text(), QStringLiteral("800"));
    EXPECT_EQ(sheet->HeightField()->text(), QStringLiteral("1200"));
    sheet->close();
}

TEST_F(ImageSheetTest, ANewImageTakesTheSliderBackTo100) {
    ImageSheet* sheet = Open(Picture(QStringLiteral("a.png"), 800, 600));
    sheet->SizeSlider()->setValue(40);
    EXPECT_EQ(sheet->WidthField()->text(), QStringLiteral("320"));
    EXPECT_EQ(sheet->PercentLabel()->text(), QStringLiteral("40%"));
    chosen = Picture(QStringLiteral("b.png"), 500, 400);
    sheet->SelectButton_Action();
    // Had the slider stayed at 40, the new picture's fields would show 200 and 160 instead of its
    // own size.
    EXPECT_EQ(sheet->SizeSlider()->value(), 100);
    EXPECT_EQ(sheet->WidthField()->text(), QStringLiteral("500"));
    EXPECT_EQ(sheet->HeightField()->text(), QStringLiteral("400"));
    sheet->close();
}

// ---- Size rule ----

TEST_F(ImageSheetTest, TheSizeRuleSettlesAfterADrag) {
    ImageSheet* sheet = Open();
    sheet->resize(600, 318);
    // The resize is accepted as it is at first and corrected a little later, so the size is waited
    // for. The height of 318 allows a width of 318 + 236 = 554.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->size() == QSize(554, 318); }))
        << "QSize(554, 318)";
    sheet->resize(594, 328);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->size() == QSize(564, 328); }))
        << "QSize(564, 328)";
    // The layout must follow the corrected size, not the dragged one: 328 - 48 = 280 for the
    // square and 280 / 2 + 1 = 141 for the label.
    EXPECT_EQ(sheet->Preview()->size(), QSize(280, 280));
    EXPECT_EQ(sheet->DropLabel()->y(), 141);
    sheet->close();
}

// A change of size changes the layout only: what the user typed stays.
TEST_F(ImageSheetTest, AResizeKeepsWhatWasTyped) {
    ImageSheet* sheet = Open(Picture(QStringLiteral("photo.jpg"), 400, 300));
    WaitForPreview(sheet);
    sheet->SizeSlider()->setValue(50);
    for (QLineEdit* field :
         {sheet->NameField(), sheet->PathField(), sheet->AltField(), sheet->tNameField()}) {
        // The object name makes the four texts different, so a text that ended up in another field
        // would be noticed too.
        field->setText(QStringLiteral("typed ") + field->objectName());
    }
    const QStringList typed = {sheet->NameField()->text(), sheet->PathField()->text(),
                               sheet->AltField()->text(), sheet->tNameField()->text()};
    // This size already keeps the rule, 700 - 464 = 236, so it stays. The preview grows to 464 -
    // 48 = 416, which is why a height above 400 shows that the new layout is in place.
    sheet->resize(700, 464);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->size() == QSize(700, 464); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->Preview()->height() > 400; }));
    sheet->Event_Resized(); // the end of the drag, as its timer gives it
    EXPECT_EQ((QStringList{sheet->NameField()->text(), sheet->PathField()->text(),
                           sheet->AltField()->text(), sheet->tNameField()->text()}),
              typed);
    EXPECT_EQ(sheet->SizeSlider()->value(), 50);
    sheet->close();
}

// ---- Options ----

// "Create Thumbnail" cannot act at full size: it is off there and says why.
TEST_F(ImageSheetTest, TheThumbnailBoxIsOffAtFullSize) {
    ImageSheet* sheet = Open(Picture(QStringLiteral("a.png"), 800, 600));
    ASSERT_EQ(sheet->SizeSlider()->value(), 100);
    EXPECT_FALSE(sheet->CreateThmbCheckBox()->isEnabled());
    EXPECT_EQ(sheet->CreateThmbCheckBox()->toolTip(), App::kHelpThumbnailFullSize());
    sheet->SizeSlider()->setValue(60);
    EXPECT_TRUE(sheet->CreateThmbCheckBox()->isEnabled());
    EXPECT_TRUE(sheet->CreateThmbCheckBox()->toolTip().isEmpty());
    // Setting the text does not move the focus, so the handler for leaving the field is called by
    // hand. 800 of 800 takes the slider back to 100, and the box must go off by this route as well
    // as by the slider.
    sheet->WidthField()->setText(QStringLiteral("800"));
    sheet->WidthField_LostFocus(); // typed back to full size
    EXPECT_EQ(sheet->SizeSlider()->value(), 100);
    EXPECT_FALSE(sheet->CreateThmbCheckBox()->isEnabled());
    sheet->close();
}

TEST_F(ImageSheetTest, TheThumbnailAndOGImageOptions) {
    ImageSheet* sheet = Open(Picture(QStringLiteral("a.png"), 800, 600));
    sheet->SizeSlider()->setValue(50);
    sheet->CreateThmbCheckBox()->setChecked(true);
    sheet->CreateThmbCheckBox_Action();
    EXPECT_TRUE(sheet->ConvertThmbCheckBox()->isEnabled());
    sheet->ConvertThmbCheckBox()->setChecked(true);
    sheet->ConvertThmbCheckBox_Action();
    // A square takes the shorter side, and 50 % of 600 is 300.
    EXPECT_EQ(sheet->WidthField()->text(), QStringLiteral("300"));
    sheet->CreateThmbCheckBox()->setChecked(false);
    sheet->CreateThmbCheckBox_Action();
    // Without a thumbnail the square box is greyed but keeps its tick. The size must stop being
    // square all the same, so the width returns to 50 % of 800.
    EXPECT_FALSE(sheet->ConvertThmbCheckBox()->isEnabled());
    EXPECT_TRUE(sheet->ConvertThmbCheckBox()->isChecked());
    EXPECT_EQ(sheet->WidthField()->text(), QStringLiteral("400"));
    // No preview window open: nothing was prepared.
    EXPECT_TRUE(sheet->ConvertedItem().isEmpty());

    sheet->OGCB()->setChecked(true);
    sheet->OGCB_Action();
    EXPECT_FALSE(sheet->OGMenu()->isHidden());
    sheet->OGMenu()->setCurrentIndex(1);
    sheet->OGMenu_Change();
    // The thumbnail box is unticked here; choosing the thumbnail as the og:image is enough to need
    // a name for it.
    EXPECT_TRUE(sheet->tNameField()->isEnabled());
    sheet->OnlyOGCB()->setChecked(true);
    sheet->OnlyOGCB_Action();
    // With "only og:image" nothing is inserted into the text, so the options for inserting are
    // off.
    EXPECT_FALSE(sheet->AsHTMLCheckBox()->isEnabled());
    // Unticking og:image also ends the effect of "only" and the need for a thumbnail, so the
    // insert menu comes back and the thumbnail's name goes off.
    sheet->OGCB()->setChecked(false);
    sheet->OGCB_Action();
    EXPECT_TRUE(sheet->OnlyOGCB()->isHidden());
    EXPECT_TRUE(sheet->InsertMenu()->isEnabled());
    EXPECT_FALSE(sheet->tNameField()->isEnabled());

    // Return in the path field goes to the alternative text, or with the
    // thumbnail on to its name.
    EXPECT_TRUE(sheet->PathField_KeyDown(QString(QChar(13))));
    EXPECT_FALSE(sheet->PathField_KeyDown(QStringLiteral("a")));
    sheet->close();
}

// Return in a pixel field applies the typed size as leaving the field does,
// moves on to the alternative text and leaves the sheet open.
TEST_F(ImageSheetTest, ReturnInAPixelFieldAppliesItsSize) {
    ImageSheet* sheet = Open(Picture(QStringLiteral("a.png"), 800, 600));
    // A widget has the keyboard focus only in the active window, so the focus checks below need
    // the sheet to be activated first.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    const struct {
        QLineEdit* field;
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int slider;
        const char *width, *height;
    } cases[] = {
        {sheet->WidthField(), "400", Qt::Key_Return, Qt::NoModifier, 50, "400", "300"},
        {sheet->HeightField(), "150", Qt::Key_Enter, Qt::KeypadModifier, 25, "200", "150"},
    };
    for (const auto& c : cases) {
        c.field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(c.field->hasFocus());
        c.field->selectAll();
        QTest::keyClicks(c.field, QString::fromLatin1(c.typed));
        QTest::keyClick(c.field, c.key, c.modifiers);
        EXPECT_TRUE(sheet->AltField()->hasFocus()) << c.typed;
        EXPECT_EQ(sheet->SizeSlider()->value(), c.slider) << c.typed;
        EXPECT_EQ(sheet->PercentLabel()->text(), QStringLiteral("%1%").arg(c.slider));
        EXPECT_EQ(sheet->WidthField()->text(), QString::fromLatin1(c.width)) << c.typed;
        EXPECT_EQ(sheet->HeightField()->text(), QString::fromLatin1(c.height)) << c.typed;
        EXPECT_TRUE(sheet->isVisible()) << c.typed;
        // An empty text area shows that Return did not reach the OK button.
        EXPECT_TRUE(editor->area->toPlainText().isEmpty()) << c.typed;
    }
    sheet->close();
}

TEST_F(ImageSheetTest, ThePreparedPreviewFollowsTheSlider) {
    ImageSheet* sheet = Open(Picture(QStringLiteral("a.png"), 800, 600));
    sheet->SizeSlider()->setValue(50);
    sheet->tViewButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(sheet->ImagePreviewWindow); }));
    EXPECT_EQ(sheet->ImagePreviewWindow->Picture().size(), QSize(400, 300));
    // The window can also be reached as a property of the sheet, and both ways must lead to the
    // same object.
    EXPECT_EQ(sheet->property("ImagePreviewWindow").value<QWidget*>(),
              sheet->ImagePreviewWindow.data());
    // The open window is kept and its picture replaced a little later, so the test waits for the
    // new size: 25 % of 800x600 is 200x150.
    sheet->SizeSlider()->setValue(25);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return sheet->ImagePreviewWindow->Picture().size() == QSize(200, 150);
    })) << "QSize(200, 150)";
    sheet->ViewButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(sheet->OriginalPreviewWindow); }));
    EXPECT_EQ(sheet->OriginalPreviewWindow->Picture().size(), QSize(800, 600));
    // A second click closes the window and releases the button.
    sheet->tViewButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!sheet->ImagePreviewWindow); }));
    EXPECT_FALSE(sheet->tViewButton()->isChecked());
    // The pointer is taken before the sheet closes because the sheet's own member cannot be read
    // once the sheet is gone. The preview window must not outlive its sheet.
    QPointer<ImagePreview> original = sheet->OriginalPreviewWindow.data();
    sheet->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(original.isNull()); }));
}

// ---- OK against the stand-in ----

class ImageSheetUploadTest : public ImageSheetTest {
protected:
    StandInServer server;
    int site = 0;
    void SetUp() override {
        // The base goes first, since it creates the editor that is changed further down and sets
        // the app up.
        ImageSheetTest::SetUp();
        server.AddUser(QStringLiteral("melody"), QStringLiteral("secret"));
        site = server.AddSite(QStringLiteral("Blog"));
        AppTestSupport::ConnectTo(*app, server, QStringLiteral("melody"), QStringLiteral("secret"));
        // No client is held when a test starts, yet the uploads go through with the connection
        // made just above.
        app->DataAPI.set(nullptr);
        editor->BlogID = site;
        // The endpoint has to equal the app's, or the sheet refuses to send.
        editor->Endpoint = app->Endpoint;
    }
    QList<StandInServer::Request> Uploads() const {
        QList<StandInServer::Request> uploads;
        // The server records other requests too, so the list is cut down to the uploads, in the
        // order in which they arrived. It holds copies, so clearing the server's record later does
        // not change it.
        for (const auto& r : server.Requests())
            if (r.Endpoint.endsWith(QLatin1String("/assets/upload")))
                uploads.append(r);
        return uploads;
    }
    static QString Label(const StandInServer::Request& r) {
        const StandInServer::Part* part = r.FindPart(QStringLiteral("label"));
        // A missing part gives a readable word, so the comparison fails with a message instead of
        // following a null pointer.
        return part ? QString::fromUtf8(part->Content) : QStringLiteral("<none>");
    }
    static QString FileName(const StandInServer::Request& r) {
        const StandInServer::Part* part = r.FindPart(QStringLiteral("file"));
        return part ? part->FileName : QStringLiteral("<none>");
    }
};

TEST_F(ImageSheetUploadTest, ASquareThumbnailLinkedToTheOriginalAsTheOGImage) {
    editor->area->setPlainText(QStringLiteral("Hello world"));
    QTextCursor cursor = editor->area->textCursor();
    // Positions 6 to 11 select "world". The selection must survive: the element is put in front of
    // it and does not replace it.
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    editor->area->setTextCursor(cursor);

    ImageSheet* sheet = Open(Picture(QStringLiteral("photo.jpg"), 800, 600));
    // OKButton_Action returns before the upload is done, and the sheet deletes itself at the end.
    // From the wait on, only this pointer may be asked about it.
    QPointer<ImageSheet> alive(sheet);
    sheet->AltField()->setText(QStringLiteral("sky"));
    ChooseTheNewcomersOptions(sheet);
    sheet->OKButton_Action();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(alive.isNull()); }));

    const auto uploads = Uploads();
    // The original goes up first, because the thumbnail's element links to its address. The
    // thumbnail's label is made from the alternative text.
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(FileName(uploads.at(0)), QStringLiteral("photo.jpg"));
    EXPECT_EQ(Label(uploads.at(0)), QStringLiteral("sky"));
    EXPECT_EQ(FileName(uploads.at(1)), QStringLiteral("photo-thumb.jpg"));
    EXPECT_EQ(Label(uploads.at(1)), QStringLiteral("Thumbnail of sky"));
    const auto assets = server.Assets();
    ASSERT_EQ(assets.size(), 2);
    EXPECT_EQ(QImage::fromData(assets.at(0).Bytes).size(), QSize(800, 600));
    EXPECT_EQ(QImage::fromData(assets.at(1).Bytes).size(), QSize(300, 300));

    // The link leads to the full picture and the element shows the thumbnail with its size, 50 %
    // of the shorter side. Both addresses are filled in by one arg call, so a percent sign in the
    // first could not be taken for a placeholder.
    const QString expected =
        QStringLiteral("<a href=\"%1\"><img alt=\"sky\" src=\"%2\" width=\"300\" height=\"300\" "
                       "class=\"mt-image-center\" style=\"text-align: center; display: block; "
                       "margin: 0 auto 20px;\" /></a>")
            .arg(assets.at(0).Url, assets.at(1).Url);
    EXPECT_EQ(editor->area->toPlainText(), QStringLiteral("Hello ") + expected + "world");
    EXPECT_EQ(editor->OGImageURL, assets.at(1).Url);
    EXPECT_EQ(editor->OGImageID, QString::number(assets.at(1).Id));
    // The choice of HTML is kept in the app's settings, which the fixture had set to false.
    EXPECT_TRUE(app->ImageInsertAsHTML);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.at(0).Message, QStringLiteral("Upload complete."));
    EXPECT_EQ(prompts.at(0).Explanation, QStringLiteral("Uploaded 2 file(s)."));
}

TEST_F(ImageSheetUploadTest, OneImageInMarkdownWithTheOGImageAt100) {
    ImageSheet* sheet = Open(Picture(QStringLiteral("a b.png"), 400, 300));
    QPointer<ImageSheet> alive(sheet);
    sheet->AltField()->setText(QStringLiteral("x [1]"));
    sheet->OGCB()->setChecked(true);
    sheet->OGCB_Action();
    sheet->OGMenu()->setCurrentIndex(1);
    sheet->OKButton_Action();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(alive.isNull()); }));
    const auto assets = server.Assets();
    ASSERT_EQ(assets.size(), 1);
    QString url = assets.at(0).Url;
    // A space would end the address in Markdown, so it is written as %20. The square brackets of
    // the alternative text become character references for a like reason: they would close it
    // early.
    url.replace(QLatin1String(" "), QLatin1String("%20"));
    EXPECT_EQ(editor->area->toPlainText(), QStringLiteral("![x &#91;1&#93;](") + url + ")");
    // With og:image from the thumbnail at 100 % the one image is the og:image.
    EXPECT_EQ(editor->OGImageURL, assets.at(0).Url);
    // A single upload ends without a message; the count of files is told when there are two.
    EXPECT_TRUE(prompts.isEmpty());
}

// At full size the server gets the file as it is on disk.
TEST_F(ImageSheetUploadTest, AFullSizeImageGoesUpByteForByte) {
    const QString photo = Picture(QStringLiteral("full.jpg"), 400, 300);
    ImageSheet* sheet = Open(photo);
    QPointer<ImageSheet> alive(sheet);
    sheet->OKButton_Action();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(alive.isNull()); }));
    const auto assets = server.Assets();
    ASSERT_EQ(assets.size(), 1);
    QFile original(photo);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Comparing the bytes rather than the size catches a picture that was decoded and saved again,
    // which would look the same.
    EXPECT_EQ(assets.at(0).Bytes, original.readAll());
}

TEST_F(ImageSheetUploadTest, ThumbnailRefusedThenRetriedAlone) {
    // The name is already taken on the server and automatic renaming is off, so the thumbnail is
    // refused with 409 after the original has gone up.
    server.AddAsset(site, QStringLiteral("photo-thumb.jpg"), "old");
    ImageSheet* sheet = Open(Picture(QStringLiteral("photo.jpg"), 800, 600));
    QPointer<ImageSheet> alive(sheet);
    sheet->SizeSlider()->setValue(50);
    sheet->CreateThmbCheckBox()->setChecked(true);
    sheet->CreateThmbCheckBox_Action();
    sheet->OKButton_Action();
    // The pointer is checked first, so a sheet that closed by mistake ends the wait and is not
    // read after its deletion.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive || !sheet->Uploading(); }));
    ASSERT_FALSE(alive.isNull());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.at(0).Message.startsWith(
        QLatin1String("An Error Occurred while uploading photo-thumb.jpg : 409 : ")));
    EXPECT_TRUE(sheet->UploadProgressBar()->isHidden());
    EXPECT_TRUE(sheet->OKButton()->isEnabled());
    const auto first = Uploads();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(FileName(first.at(0)), QStringLiteral("photo.jpg"));
    EXPECT_EQ(FileName(first.at(1)), QStringLiteral("photo-thumb.jpg"));

    sheet->tNameField()->setText(QStringLiteral("photo-small.jpg"));
    // The record is emptied so that the list below holds the second try alone. One upload there
    // proves that the sheet remembered the original and did not send it twice.
    server.ClearRequests();
    sheet->OKButton_Action();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(alive.isNull()); }));
    const auto retried = Uploads();
    ASSERT_EQ(retried.size(), 1);
    EXPECT_EQ(FileName(retried.at(0)), QStringLiteral("photo-small.jpg"));
    // The retried upload still links to the original from the first try: an image inside a
    // Markdown link. The alternative text is the one the load filled in.
    EXPECT_TRUE(editor->area->toPlainText().startsWith(QLatin1String("[![photo](")));
}

TEST_F(ImageSheetUploadTest, NothingIsSentWhatCannotBeSent) {
    ImageSheet* sheet = Open(Picture(QStringLiteral("photo.jpg"), 800, 600));
    // Another server's entry.
    editor->Endpoint = QStringLiteral("https://other.example/cgi-bin/mt/mt-data-api.cgi");
    sheet->OKButton_Action();
    // The endpoint is put back so that the next try gets past this check and fails on the width
    // instead.
    editor->Endpoint = app->Endpoint;
    // A width outside the picture.
    sheet->SizeSlider()->setValue(50);
    sheet->WidthField()->setText(QStringLiteral("0"));
    sheet->OKButton_Action();
    // No client.
    const QString user = app->Username;
    // Without a user name no new client can be made, and clearing the held one keeps the sheet
    // from using it. The name is restored straight after the try.
    app->Username.clear();
    app->DataAPI.set(nullptr);
    sheet->OKButton_Action();
    app->Username = user;
    // The three prompts come in the order of the three tries, one for each. The checks after them
    // show that a refusal sends no upload, inserts nothing and leaves the sheet open.
    ASSERT_EQ(prompts.size(), 3);
    EXPECT_TRUE(prompts.at(0).Message.contains(QLatin1String("other.example")));
    EXPECT_EQ(prompts.at(1).Message,
              QStringLiteral("The width must be a whole number from 1 to 800."));
    EXPECT_EQ(prompts.at(2).Message, QStringLiteral("An Error Occurred."));
    EXPECT_TRUE(Uploads().isEmpty());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(editor->area->toPlainText().isEmpty());
    sheet->close();
}

// While the sheet waits for the server its controls are off, and every other
// window takes keys as ever.
TEST_F(ImageSheetUploadTest, TheSheetWaitsForItsUploadAndTheOtherWindowsDoNot) {
    ImageSheet* sheet = Open(Picture(QStringLiteral("wait.jpg"), 200, 100));
    QPointer<ImageSheet> alive(sheet);
    // The delayed reply keeps the upload running long enough to look at the sheet in the middle of
    // it.
    server.SetReplyDelay(400, 1, QStringLiteral("/assets/upload"));
    QLineEdit other;
    other.show();
    sheet->OKButton_Action();
    // The request has arrived but its answer is still held back, so the controls are checked at a
    // moment when the sheet must be waiting. The limit is 10000 milliseconds, above Qt's usual
    // five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Uploads().isEmpty(); }, 10000));
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(sheet->Uploading());
    EXPECT_FALSE(sheet->OKButton()->isEnabled());
    EXPECT_FALSE(sheet->CancelButton()->isEnabled());
    QTest::keyClicks(&other, QStringLiteral("typed meanwhile"));
    EXPECT_EQ(other.text(), QStringLiteral("typed meanwhile"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000))
        << "the sheet did not close after its upload";
    EXPECT_TRUE(editor->area->toPlainText().contains(server.Assets().first().Url));
}

TEST_F(ImageSheetUploadTest, AServerFailureKeepsTheSheetOpen) {
    ImageSheet* sheet = Open(Picture(QStringLiteral("sky.jpg"), 200, 100));
    // The server answers with a page instead of its usual reply, so the prompt can give the status
    // and has "Unknown" where the server's own words would stand.
    server.SetFault(StandInServer::Fault::HtmlPage, 2, QStringLiteral("assets/upload"));
    sheet->OKButton_Action();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->Uploading(); }));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.at(0).Message,
              QStringLiteral("An Error Occurred while uploading sky.jpg : 500 : Unknown"));
    // After the failure the sheet has to be usable for another try: still open, its progress bar
    // hidden and its fields on again.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->UploadProgressBar()->isHidden());
    EXPECT_TRUE(sheet->AltField()->isEnabled());
    sheet->close();
}

} // namespace

namespace {

// A picture with something to see in it: a sky, a sun and hills.
QImage Landscape(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(200, 225, 245));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(250, 210, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(w * 0.75, h * 0.25), h * 0.1, h * 0.1);
    painter.setBrush(QColor(60, 140, 70));
    // The centres of both hills lie below the lower edge, so just their tops show. At 720x480 this
    // one is centred at y 528 with a radius of 240 and rises to y 288; the darker one is drawn
    // later and covers part of it.
    painter.drawEllipse(QPointF(w * 0.3, h * 1.1), w * 0.5, h * 0.5);
    painter.setBrush(QColor(40, 110, 50));
    painter.drawEllipse(QPointF(w * 0.85, h * 1.15), w * 0.45, h * 0.45);
    return image;
}

} // namespace

// Not a check: pictures of the empty sheet, the loaded sheet with its
// thumbnail options and both preview windows, written to $VORN_SCREENSHOT_DIR
// for a person to look at. Run under Xvfb with a window manager with
// --gtest_also_run_disabled_tests.
TEST_F(ImageSheetTest, DISABLED_Screenshots) {
    const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
    // Without a folder the test stops here, before any picture is written to a place nobody chose.
    ASSERT_FALSE(folder.isEmpty());
    QDir().mkpath(folder);
    const auto shot = [&](const QString& name) {
        // The pause gives the windows time to appear and finish drawing before the screen is
        // copied.
        QTest::qWait(800);
        // Window 0 means the whole screen, so the editor, the sheet and the preview windows are
        // caught together as they overlap.
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
    };
    editor->setWindowTitle(QStringLiteral("Garden notes"));
    editor->area->setPlainText(QStringLiteral("# Garden notes\n\nThe hills after the rain.\n"));
    editor->move(60, 40);
    ImageSheet* sheet = Open();
    shot(QStringLiteral("image-sheet-empty"));
    const QString photo = dir.filePath(QStringLiteral("hills.jpg"));
    ASSERT_TRUE(Landscape(720, 480).save(photo, nullptr, 92));
    // The picture is dropped on the sheet that is already open, so the same sheet serves for the
    // empty and the loaded picture.
    sheet->Preview_DropObject(photo);
    WaitForPreview(sheet);
    ChooseTheNewcomersOptions(sheet);
    shot(QStringLiteral("image-sheet-loaded"));
    sheet->tViewButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(sheet->ImagePreviewWindow); }));
    sheet->ViewButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(sheet->OriginalPreviewWindow); }));
    shot(QStringLiteral("image-sheet-previews"));
    sheet->close();
}
