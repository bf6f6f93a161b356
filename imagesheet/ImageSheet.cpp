// The image insertion sheet: its controls and layout, the size rule, loading
// an image, the two preview windows and the size and thumbnail options. The
// upload and insertion (OK) live in ImageSheetUpload.cpp.
#include "imagesheet/ImageSheet.h"

#include "app/App.h"
#include "imagesheet/ImageSheetEditor.h"
#include "platform/ImageFiles.h"
#include "platform/PrivateFiles.h"
#include "texts/Pictures.h"
#include "uploads/UploadPrepare.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QtConcurrent>

namespace {

using namespace ImageSheetRules;

constexpr QColor kGrey(127, 127, 127);
// The decoded picture kept for the preview: enough for any canvas a screen
// holds, far less than a camera's picture.
constexpr int kKeptSide = 1200;
// What a window manager's title bar takes above a window's content, at most.
constexpr int kTitleRoom = 32;

// Labels, text fields and buttons draw their text with different palette roles, so all three are
// set and one call works for each kind of control.
void SetTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// The preview picture drawn in one solid colour.
QIcon Tinted(const QColor& color) {
    const QPixmap source = ViewPageIcon();
    // Without a source picture the icon is empty, and the buttons that use it simply show none.
    if (source.isNull())
        return {};
    QPixmap tinted(source.size());
    // The copy takes over the pixel ratio, so a high-density picture keeps its logical size and is
    // not drawn enlarged.
    tinted.setDevicePixelRatio(source.devicePixelRatio());
    // A new pixmap has undefined contents. The transparent fill also gives it the alpha channel
    // that the SourceIn step below depends on.
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, source);
    // SourceIn keeps the alpha already drawn and replaces the colour. The fill therefore colours
    // the shape of the picture, soft edges included, and leaves the empty parts empty.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), source.size()), color);
    painter.end();
    return QIcon(tinted);
}

// Looks at the first character only, for a carriage return (13). eventFilter turns both Return and
// the keypad's Enter into that character before the key handlers ask here.
bool IsReturn(const QString& key) {
    return !key.isEmpty() && key.at(0).unicode() == 13;
}

// Compares with the fully checked state, so a partly checked box would count as not ticked.
bool Ticked(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}

// One preparation on the worker, with the picture of its result when asked.
struct Prepared {
    ImageSheetPrepare::Result Result;
    // Stays null unless decoding was asked for and the preparation succeeded. It may be null even
    // then, if the result can't be read.
    QImage Picture;
};

} // namespace

// ---- The steps ----

ImageSheetSteps& Steps() {
    // The one set of steps is made at the first call and handed out by reference, so a caller can
    // replace single steps. The sheet tests steps such as Beep, ChooseFile, Capture and Reveal
    // before it calls them, so these may be empty.
    static ImageSheetSteps steps = RealSteps();
    return steps;
}

// Assigns into the same object, so references obtained from Steps() earlier stay valid and see the
// restored steps.
void ResetSteps() {
    Steps() = RealSteps();
}

// ---- The drop area and the canvas ----

ImageDropRect::ImageDropRect(QWidget* parent) : QWidget(parent) {}

void ImageDropRect::SetHighlight(bool on) {
    mBorder = on ? 12 : 8;
    mFill = on ? QColor(175, 214, 255) : QColor(Qt::white);
    update();
}

void ImageDropRect::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on the line it draws. Without this inset the outer half of the border would
    // fall outside the widget: a border of 8 needs 4 on each side, the highlighted one of 12 needs
    // 6.
    const qreal half = mBorder / 2.0;
    const QRectF inner = QRectF(rect()).adjusted(half, half, -half, -half);
    QPen pen(QColor(191, 191, 191));
    pen.setWidth(mBorder);
    painter.setPen(pen);
    painter.setBrush(mFill);
    painter.drawRoundedRect(inner, 8, 8);
}

ImageCanvas::ImageCanvas(ImageSheet* sheet) : QWidget(sheet), mSheet(sheet) {
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // The canvas lies exactly over the drop area and paints nothing but its picture, so the area
    // and its highlight show through.
    setAttribute(Qt::WA_TranslucentBackground);
}

// A null picture empties the canvas, which SetCanvas uses while a new file is still being decoded.
void ImageCanvas::SetPicture(const QImage& picture) {
    mPicture = picture;
    update();
}

void ImageCanvas::paintEvent(QPaintEvent*) {
    if (mPicture.isNull())
        return;
    QPainter painter(this);
    // Drawn unscaled from the corner: DrawPreview has already made the picture as high as the
    // canvas.
    painter.drawImage(0, 0, mPicture);
}

// Only the first address of a drag counts, and it must be a local file. Whether that file is a
// picture is decided after the drop, in SetCanvas.
void ImageCanvas::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
        event->ignore();
        return;
    }
    // Without accepting the enter event Qt would deliver neither the later moves nor the drop to
    // this widget.
    event->acceptProposedAction();
    mSheet->Preview_DragEnter();
}

void ImageCanvas::dragLeaveEvent(QDragLeaveEvent*) {
    mSheet->Preview_DragExit();
}

void ImageCanvas::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // The drag ends here, and its highlight with it, whether the sheet then
    // takes the file or refuses it (no leave follows a drop).
    mSheet->Preview_DragExit();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    mSheet->Preview_DropObject(urls.first().toLocalFile());
}

// ---- The preview windows ----

ImagePreview::ImagePreview(ImageSheet* sheet, const QString& kind)
    : QWidget(sheet,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      PreviewKind(kind), mSheet(sheet) {
    // The window deletes itself after closing. The sheet holds it through a QPointer, which turns
    // null by then at the latest.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Image Preview"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    mScroll = new QScrollArea(this);
    mScroll->setFrameShape(QFrame::NoFrame);
    mScroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mScroll->setPalette(palette);
    mCanvas = new QLabel;
    mCanvas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Clicks land on the label or on the scroll area's viewport, not on the window itself. Both
    // are filtered so that a click anywhere on the picture closes the window.
    mCanvas->installEventFilter(this);
    mScroll->setWidget(mCanvas);
    mScroll->viewport()->installEventFilter(this);
    mScroll->setGeometry(0, 0, 200, 200);
    setFixedSize(200, 200);
}

// Fits the window to the picture, at least 64 by 64 and at most the screen's free area less 40 by
// 80. On a free area of 1920 by 1080, a picture of 3000 by 2000 gets a window of 1880 by 1000 and
// scrolls both ways. The window may be open already: PreviewRefresh calls this again for every new
// result.
void ImagePreview::ShowPicture(const QImage& picture) {
    mPicture = picture;
    mCanvas->setPixmap(QPixmap::fromImage(picture));
    mCanvas->resize(picture.size());
    QSize size = picture.size().expandedTo(QSize(64, 64));
    const QScreen* screen = mSheet ? mSheet->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize room = screen->availableGeometry().size() - QSize(40, 80);
        // The limit itself is kept at 64 or more, so a very small screen can't produce a tiny or
        // negative window size.
        size = size.boundedTo(room.expandedTo(QSize(64, 64)));
    }
    setFixedSize(size);
    mScroll->setGeometry(QRect(QPoint(0, 0), size));
    // A bar is allowed only in a direction where the picture is larger than the window. In the
    // other direction it is switched off, so it can't take room from a picture that fits.
    mScroll->setHorizontalScrollBarPolicy(picture.width() > size.width() ? Qt::ScrollBarAsNeeded
                                                                         : Qt::ScrollBarAlwaysOff);
    mScroll->setVerticalScrollBarPolicy(picture.height() > size.height() ? Qt::ScrollBarAsNeeded
                                                                         : Qt::ScrollBarAlwaysOff);
    update();
}

void ImagePreview::mousePressEvent(QMouseEvent*) {
    close();
}

bool ImagePreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        close();
        // The press is used up here and does not travel on to the label or the viewport.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Unticks the sheet's button that belongs to this kind of window and lets go of the sheet's
// pointer. Deletion after a close happens later, so without the reset the sheet would take the
// closing window for an open one until then.
void ImagePreview::closeEvent(QCloseEvent* event) {
    if (mSheet) {
        if (PreviewKind.compare(QLatin1String("Thumbnail"), Qt::CaseInsensitive) == 0) {
            mSheet->tViewButton()->setChecked(false);
            // The pointer is cleared only if it still names this window, so a newer window in the
            // same place is not forgotten.
            if (mSheet->ImagePreviewWindow == this)
                mSheet->ImagePreviewWindow = nullptr;
        } else {
            mSheet->ViewButton()->setChecked(false);
            if (mSheet->OriginalPreviewWindow == this)
                mSheet->OriginalPreviewWindow = nullptr;
        }
    }
    QWidget::closeEvent(event);
}

// ---- Construction and layout ----

ImageSheet::ImageSheet(QWidget* editorWindow) : QDialog(editorWindow), mEditorWindow(editorWindow) {
    // The sheet is made with new in Open and deletes itself after closing, so nobody may keep a
    // plain pointer to it beyond that. Event_Close takes back the one the editor was given.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Image Viewer"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setMinimumSize(554, 318);
    setMaximumSize(32000, 32000);
    if (class App* app = App())
        app->SetWindowRole(this, WindowRole::Large);
    CreateControls();
    resize(554, 318);
    // A hidden widget gets its resize event only when it is shown, so the layout is applied by
    // hand here.
    ApplyLayout();
    // Recorded so that the resize event sent on showing the sheet is not taken for a change of
    // size by SettleSize.
    mSettledSize = size();

    mSettleTimer = new QTimer(this);
    // Each resize event starts this timer again, so it fires once, after the size has been at rest
    // for the whole interval.
    mSettleTimer->setSingleShot(true);
    mSettleTimer->setInterval(kResizeSettleMs);
    connect(mSettleTimer, &QTimer::timeout, this, [this] { SettleSize(); });
    mResizeAnimation = new QVariantAnimation(this);
    mResizeAnimation->setDuration(120);
    mResizeAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Every step of the animation changes the geometry and so comes back through resizeEvent,
    // which lays the controls out and redraws the preview along the way.
    connect(mResizeAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setGeometry(value.toRect()); });
    // Qt sends finished only when an animation reaches its end, not on stop(). A run that
    // SettleSize cuts short to start another therefore doesn't settle the size.
    connect(mResizeAnimation, &QVariantAnimation::finished, this, [this] {
        mAnimating = false;
        Event_Resized();
    });
}

ImageSheet::~ImageSheet() = default;

// Records a control's place at the sheet's base size and the edges it follows, as letters out of
// L, T, R and B. The recorded place is never changed afterwards, so ApplyLayout always computes
// from it.
void ImageSheet::Place(QWidget* control, const QRect& place, const char* follows) {
    const QString f = QString::fromLatin1(follows);
    mPlaced.append({control, place, f.contains(QLatin1Char('L')), f.contains(QLatin1Char('T')),
                    f.contains(QLatin1Char('R')), f.contains(QLatin1Char('B'))});
    control->setGeometry(place);
}

// Computes every place from the base size and not from the present one, so repeated resizing adds
// up no rounding or drift. With the sheet 100 wider than its base, a "TR" field at 371 moves to
// 471, while the "LTRB" canvas grows from 270 to 370. A control that follows neither right nor
// bottom stays put.
void ImageSheet::ApplyLayout() {
    // Both differences are negative when the sheet is smaller than its base size; the same sums
    // then shrink or move the controls back.
    const int dx = width() - mBaseSize.width();
    const int dy = height() - mBaseSize.height();
    for (const Placed& p : std::as_const(mPlaced)) {
        QRect r = p.Place;
        if (p.Right && p.Left)
            r.setWidth(r.width() + dx);
        else if (p.Right)
            r.moveLeft(r.left() + dx);
        if (p.Bottom && p.Top)
            r.setHeight(r.height() + dy);
        else if (p.Bottom)
            r.moveTop(r.top() + dy);
        p.Control->setGeometry(r);
    }
}

// Makes the controls first, then sets their start state and the focus order, and connects the
// signals last. Values set while building therefore run no handler that would touch a control not
// yet made.
void ImageSheet::CreateControls() {
    const auto field = [this] {
        auto* f = new QLineEdit(this);
        // The sheet watches its fields through eventFilter, for Return in four of them and for the
        // loss of focus in the two size fields.
        f->installEventFilter(this);
        return f;
    };
    const auto label = [this](const QString& text, Qt::Alignment align) {
        auto* l = new QLabel(text, this);
        l->setAlignment(align | Qt::AlignVCenter);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        return l;
    };
    const auto segment = [this](bool toggle) {
        auto* b = new QToolButton(this);
        b->setCheckable(toggle);
        b->setAutoRaise(false);
        b->setIconSize(QSize(16, 16));
        return b;
    };
    const Qt::Alignment right = Qt::AlignRight;

    mNameField = field();
    Place(mNameField, {371, 41, 174, 22}, "TR");
    mFileNameLabel = label(AppTexts::kLabelFileName(), right);
    Place(mFileNameLabel, {292, 42, 72, 20}, "TR");
    mPathField = field();
    Place(mPathField, {371, 71, 174, 22}, "TR");
    mPathLabel = label(AppTexts::kLabelPath(), right);
    Place(mPathLabel, {292, 72, 72, 20}, "TR");
    mWidthField = field();
    Place(mWidthField, {371, 101, 40, 22}, "TR");
    mWidthLabel = label(AppTexts::kLabelWidth2(), right);
    Place(mWidthLabel, {292, 102, 72, 20}, "TR");
    mHeightField = field();
    Place(mHeightField, {471, 101, 40, 22}, "TR");
    mHeightLabel = label(AppTexts::kLabelHeight2(), right);
    Place(mHeightLabel, {417, 102, 48, 20}, "TR");
    mSizeSlider = new QSlider(Qt::Horizontal, this);
    // The slider is a percentage of the original size. It starts at 1 because 0 would leave no
    // picture.
    mSizeSlider->setRange(1, 100);
    mSizeSlider->setValue(100);
    mSizeSlider->setSingleStep(1);
    mSizeSlider->setPageStep(20);
    mSizeSlider->setTracking(true);
    mSizeSlider->setTickPosition(QSlider::NoTicks);
    Place(mSizeSlider, {307, 127, 238, 23}, "TR");
    mOKButton = new QPushButton(QStringLiteral("OK"), this);
    mOKButton->setDefault(true);
    // OK stays off until SetCanvas has accepted a picture.
    mOKButton->setEnabled(false);
    Place(mOKButton, {454, 288, 90, 20}, "RB");
    mCancelButton = new QPushButton(AppTexts::kButtonCancel(), this);
    mCancelButton->setAutoDefault(false);
    Place(mCancelButton, {358, 288, 90, 20}, "RB");
    mtViewButton = segment(true);
    mtViewButton->hide();
    Place(mtViewButton, {516, 100, 25, 24}, "TR");
    mCreateThmbCheckBox = new QCheckBox(AppTexts::kLabelClickToLager(), this);
    Place(mCreateThmbCheckBox, {298, 160, 246, 20}, "TR");
    // Needs the slider and this check box to exist. At the starting value of 100 it switches the
    // box off at once.
    ShowThumbnailAvailability();
    mPercentLabel = label(QStringLiteral("100%"), Qt::AlignHCenter);
    QFont small = mPercentLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    mPercentLabel->setFont(small);
    Place(mPercentLabel, {314, 141, 222, 20}, "TR");
    mAltField = field();
    Place(mAltField, {371, 11, 174, 22}, "TR");
    mNameLabel = label(AppTexts::kLabelName(), right);
    Place(mNameLabel, {292, 12, 72, 20}, "TR");
    mtNameLabel = label(AppTexts::kLabelFileName(), right);
    SetTextColor(mtNameLabel, kGrey);
    Place(mtNameLabel, {292, 207, 72, 20}, "TR");
    mtNameField = field();
    mtNameField->setEnabled(false);
    Place(mtNameField, {371, 206, 174, 22}, "TR");
    mSelectButton = segment(false);
    mSelectButton->setText(QStringLiteral("..."));
    Place(mSelectButton, {9, 288, 25, 24}, "LB");
    mFinderViewButton = segment(false);
    mFinderViewButton->hide();
    Place(mFinderViewButton, {75, 288, 25, 24}, "LB");
    mConvertThmbCheckBox = new QCheckBox(AppTexts::kLabelConvertToSquare2(), this);
    mConvertThmbCheckBox->setEnabled(false);
    Place(mConvertThmbCheckBox, {298, 182, 246, 20}, "TR");
    mDropRoundRectangle = new ImageDropRect(this);
    Place(mDropRoundRectangle, {11, 11, 270, 270}, "LTRB");
    // Made after the drop area and with the same place, so it lies above it and receives the
    // drags.
    mPreview = new ImageCanvas(this);
    Place(mPreview, {11, 11, 270, 270}, "LTRB");
    mDropLabel = label(AppTexts::kDropLabel(), Qt::AlignHCenter);
    QFont hint = mDropLabel->font();
    hint.setPointSize(16);
    hint.setBold(true);
    mDropLabel->setFont(hint);
    SetTextColor(mDropLabel, kGrey);
    // Mouse events pass through the caption to the canvas beneath it.
    mDropLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    Place(mDropLabel, {11, 136, 270, 20}, "LTR");
    mUploadProgressBar = new QProgressBar(this);
    // Equal limits make Qt show a busy bar without a percentage.
    mUploadProgressBar->setRange(0, 0);
    mUploadProgressBar->setTextVisible(false);
    mUploadProgressBar->hide();
    Place(mUploadProgressBar, {11, 262, 270, 20}, "LRB");
    mLivePreviewTimer = new QTimer(this);
    mLivePreviewTimer->setSingleShot(true);
    // Each move of the slider starts this timer again, so the open preview is prepared anew only
    // after the slider has rested for 200 ms, not at every step of a drag.
    mLivePreviewTimer->setInterval(200);
    mCaptureButton = segment(false);
    mCaptureButton->setIcon(QIcon(CaptureIcon()));
    Place(mCaptureButton, {42, 288, 25, 24}, "LB");
    mViewButton = segment(true);
    mViewButton->hide();
    Place(mViewButton, {109, 288, 25, 24}, "LB");
    mOGCB = new QCheckBox(QStringLiteral("og:image"), this);
    Place(mOGCB, {298, 235, 82, 20}, "TR");
    mOGMenu = new QComboBox(this);
    mOGMenu->addItems({AppTexts::kMenuOriginal(), AppTexts::kMenuThumbnail()});
    mOGMenu->hide();
    Place(mOGMenu, {384, 236, 161, 20}, "TR");
    // Made here but placed further down, because its place depends on the caption.
    mAsHTMLCheckBox = new QCheckBox(AppTexts::kLabelAsHTML(), this);
    mInsertMenu = new QComboBox(this);
    mInsertMenu->addItems({AppTexts::kImageNone(), AppTexts::kImageLeft(), AppTexts::kImageCenter(),
                           AppTexts::kImageRIght()});
    mInsertMenu->setEnabled(false);
    mOnlyOGCB = new QCheckBox(AppTexts::kUploadOnlyAsOgImage(), this);
    mOnlyOGCB->hide();
    Place(mOnlyOGCB, {298, 258, 245, 20}, "TR");

    // The open handlers.
    const QIcon dim = Tinted(QColor(0x99, 0x99, 0x99));
    // Both preview buttons start with a pale icon; SetCanvas gives them the dark one and shows
    // them once there is a picture.
    for (QToolButton* view : {mtViewButton, mViewButton}) {
        view->setIcon(dim);
        view->setToolTip(AppTexts::kPreview());
    }
    mSelectButton->setToolTip(AppTexts::kHelpBrowse());
    QIcon finder = QIcon::fromTheme(QStringLiteral("system-file-manager"));
    if (finder.isNull())
        finder = style()->standardIcon(QStyle::SP_DirOpenIcon);
    mFinderViewButton->setIcon(finder);
    mFinderViewButton->setIconSize(QSize(20, 20));
    mFinderViewButton->setToolTip(AppTexts::KRevealInFinder());
    mCaptureButton->setToolTip(AppTexts::kButtonCapture());
    // The box moves right for a caption other than the English one.
    QRect asHTML(162, 289, 118, 20);
    if (mAsHTMLCheckBox->text().compare(QLatin1String("Insert As HTML"), Qt::CaseInsensitive) != 0)
        asHTML.translate(19, 0);
    Place(mAsHTMLCheckBox, asHTML, "RB");
    Place(mInsertMenu, {280, 288, 68, 20}, "RB");
    // Set from code, so AsHTMLCheckBox_Action doesn't run and the menu has to be enabled here as
    // well.
    if (class App* app = App(); app && app->ImageInsertAsHTML) {
        mAsHTMLCheckBox->setChecked(true);
        mInsertMenu->setEnabled(true);
    }
    for (QWidget* top :
         {static_cast<QWidget*>(mDropLabel), static_cast<QWidget*>(mUploadProgressBar)})
        top->raise();

    // The focus order.
    const QList<QWidget*> order = {mAltField,
                                   mNameField,
                                   mPathField,
                                   mWidthField,
                                   mHeightField,
                                   mSizeSlider,
                                   mCreateThmbCheckBox,
                                   mConvertThmbCheckBox,
                                   mtViewButton,
                                   mCancelButton,
                                   mOKButton,
                                   mtNameField,
                                   mSelectButton,
                                   mFinderViewButton,
                                   mPreview,
                                   mCaptureButton,
                                   mViewButton,
                                   mOGCB,
                                   mOGMenu,
                                   mAsHTMLCheckBox,
                                   mInsertMenu,
                                   mOnlyOGCB};
    // setTabOrder only links a pair, so the chain has to be built from front to back. A new
    // control must be entered in the list above to get its place in it.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    connect(mSizeSlider, &QSlider::valueChanged, this, [this] { SizeSlider_ValueChanged(); });
    connect(mOKButton, &QPushButton::clicked, this, [this] { OKButton_Action(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { CancelButton_Action(); });
    connect(mtViewButton, &QToolButton::clicked, this, [this] { tViewButton_Action(); });
    // The check boxes and buttons are connected to clicked, which only a user's action sends.
    // Calls of setChecked in this file therefore start none of these handlers.
    connect(mCreateThmbCheckBox, &QCheckBox::clicked, this,
            [this] { CreateThmbCheckBox_Action(); });
    connect(mSelectButton, &QToolButton::clicked, this, [this] { SelectButton_Action(); });
    connect(mFinderViewButton, &QToolButton::clicked, this, [this] { FinderViewButton_Action(); });
    connect(mConvertThmbCheckBox, &QCheckBox::clicked, this,
            [this] { ConvertThmbCheckBox_Action(); });
    connect(mLivePreviewTimer, &QTimer::timeout, this, [this] { LivePreviewTimer_Action(); });
    connect(mCaptureButton, &QToolButton::clicked, this, [this] { CaptureButton_Action(); });
    connect(mViewButton, &QToolButton::clicked, this, [this] { ViewButton_Action(); });
    connect(mOGCB, &QCheckBox::clicked, this, [this] { OGCB_Action(); });
    connect(mOGMenu, &QComboBox::activated, this, [this] { OGMenu_Change(); });
    connect(mAsHTMLCheckBox, &QCheckBox::clicked, this, [this] { AsHTMLCheckBox_Action(); });
    connect(mOnlyOGCB, &QCheckBox::clicked, this, [this] { OnlyOGCB_Action(); });
    // The thumbnail's name follows the file's name until the user types one.
    connect(mNameField, &QLineEdit::textEdited, this, [this](const QString& name) {
        if (!mThumbnailNameTyped)
            mtNameField->setText(NamesOf(name).Thumbnail);
    });
    connect(mtNameField, &QLineEdit::textEdited, this, [this](const QString& name) {
        // Typing exactly the derived name again clears the flag, and the thumbnail's name goes
        // back to following the file's name.
        mThumbnailNameTyped = name != NamesOf(mNameField->text()).Thumbnail;
    });
}

// Makes the sheet smaller for a use without og:image. The minimum has to go down first, or the
// resize would be held at the 554 by 318 set in the constructor. The layout and the settled size
// follow by hand because the sheet is not shown yet.
void ImageSheet::HideOGImage() {
    mOGCB->hide();
    setMinimumSize(534, 298);
    resize(534, 298);
    ApplyLayout();
    mSettledSize = size();
}

// Makes the sheet, tells the editor about it, loads a given file and shows it modal to the
// editor's window. It returns null only if there is no editor or the editor has no window. A
// refused file still leaves an open, empty sheet. The sheet owns itself, so callers must not
// delete the result.
ImageSheet* ImageSheet::Open(ImageSheetEditor* editor, const QString& file, bool withOGImage) {
    if (!editor || !editor->EditorWindow())
        return nullptr;
    auto* sheet = new ImageSheet(editor->EditorWindow());
    sheet->Parent = editor;
    if (!withOGImage)
        sheet->HideOGImage();
    editor->SetImageSheetDialog(sheet);
    if (!file.isEmpty()) {
        // False marks the picture as a new one, so SetCanvas puts the slider back to 100. Every
        // path that brings in a file does this first.
        sheet->SetImage = false;
        sheet->SetCanvas(file);
    }
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    return sheet;
}

// ---- Closing ----

void ImageSheet::CancelButton_Action() {
    close();
}

// Escape comes here as well, through QDialog's reject(). The check in closeEvent is still needed
// for a close that doesn't pass through done().
void ImageSheet::done(int result) {
    // Escape and a close while the uploads run wait for them to end.
    if (mUploading)
        return;
    QDialog::done(result);
    close();
}

void ImageSheet::closeEvent(QCloseEvent* event) {
    if (mUploading) {
        event->ignore();
        return;
    }
    // Runs while the sheet is still whole, because the closing preview windows reach back into its
    // buttons.
    Event_Close();
    QDialog::closeEvent(event);
}

// Closes both preview windows and then clears the editor's pointer to the sheet, which would
// otherwise outlive it. Parent is used only while the editor's window is set.
void ImageSheet::Event_Close() {
    if (ImagePreviewWindow)
        ImagePreviewWindow->close();
    if (OriginalPreviewWindow)
        OriginalPreviewWindow->close();
    if (mEditorWindow && Parent)
        Parent->SetImageSheetDialog(nullptr);
}

// ---- The size rule ----

void ImageSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The layout comes first, since Event_Resizing reads the new height of the canvas.
    ApplyLayout();
    Event_Resizing();
}

// Runs for every step of a resize. An empty sheet only moves its caption to suit the new height.
// With a picture the preview is redrawn, unless the file is gone, in which case the canvas keeps
// what it shows.
void ImageSheet::Event_Resizing() {
    if (mUploadItem.isEmpty()) {
        const QRect label = mDropLabel->geometry();
        mDropLabel->move(label.left(), DropLabelTop(mPreview->height()));
        mDropLabel->show();
        mDropLabel->update();
    } else if (QFileInfo::exists(mUploadItem)) {
        DrawPreview();
    }
    // Starting a running timer restarts it. During the sheet's own animation it is left alone, or
    // the animation would set off another round of the size rule.
    if (!mAnimating)
        mSettleTimer->start();
}

// Called when the size has come to rest. If the size rule wants another size, the sheet glides
// there, keeping its top edge and its horizontal middle. With a left edge at 100, a width of 800
// and a target of 700, the new left edge is 150.
void ImageSheet::SettleSize() {
    // Showing the sheet, or a drag that came back, is no change of size.
    if (size() == mSettledSize)
        return;
    const QSize target = SizeRuleTarget(size());
    if (target != size()) {
        const QRect from = geometry();
        QRect to(QPoint(0, 0), target);
        to.moveTop(from.top());
        to.moveLeft(from.left() + (from.width() - target.width()) / 2);
        // Set before the animation starts, since its first step can already send a resize event.
        mAnimating = true;
        mResizeAnimation->stop();
        mResizeAnimation->setStartValue(from);
        mResizeAnimation->setEndValue(to);
        mResizeAnimation->start();
        return;
    }
    Event_Resized();
}

void ImageSheet::Event_Resized() {
    // Recording the size makes the next SettleSize a no-op until the size really changes. After an
    // animation this is the target size.
    mSettledSize = size();
    // Once the size stands, the preview is drawn again for it. The fields keep
    // what the user typed: a change of size changes the layout only.
    if (!mUploadItem.isEmpty() && !mKept.isNull())
        DrawPreview();
}

// ---- Loading an image ----

bool ImageSheet::SetCanvas(const QString& file) {
    if (file.isEmpty())
        return false;
    class App* app = App();
    const QString name = QFileInfo(file).fileName();
    if (!app || !app->IsImage(name)) {
        if (Steps().Beep)
            Steps().Beep();
        return false;
    }
    const auto size = ImageFiles::UprightSize(file);
    // A size that can't be read and an empty one are refused alike; later steps can count on OrigW
    // and OrigH being above zero.
    if (!size || size->isEmpty()) {
        // In the words of every place that takes files.
        const QString why = UploadPrepare::NotAPictureLine(file, UploadPrepare::RefusalTexts());
        ShowError(why.isEmpty() ? App::Translate(AppTexts::kErrorImageUnreadable(), name)
                                : why.trimmed());
        return false;
    }
    const DerivedNames names = NamesOf(name);
    mNameField->setText(name);
    mPathField->setText(app->GetUploadPath(name));
    mAltField->setText(names.Base);
    mWidthField->setText(QString::number(size->width()));
    mHeightField->setText(QString::number(size->height()));
    // Must be set before the preview is drawn and the slider is moved, because both calculate from
    // the original size.
    OrigW = size->width();
    OrigH = size->height();

    // Choosing the same file again reuses the decoded picture and spares the background work.
    const bool sameFile = file == mKeptFile && !mKept.isNull();
    mUploadItem = file;
    if (sameFile) {
        DrawPreview();
    } else {
        // The old picture is dropped right away. Otherwise it would stand beside the new file's
        // name and size until the decoding ends.
        mPreviewReady = false;
        mKept = QImage();
        mKeptFile.clear();
        mPreview->SetPicture(QImage());
        DecodeKept(file);
    }

    // QSlider reports changes only, so setting 100 on a slider already at 100 would be silent.
    // Passing through 50 while a thumbnail preview is open makes sure that SizeSlider_ValueChanged
    // runs for the new picture.
    if (ImagePreviewWindow && !SetImage)
        SetSliderValue(50);
    if (!SetImage)
        SetSliderValue(100);
    mtNameField->setText(names.Thumbnail);
    // A name typed for the previous picture does not bind the new one.
    mThumbnailNameTyped = false;
    mSizeSlider->setEnabled(true);
    SetTextColor(mPercentLabel, Qt::black);
    mDropRoundRectangle->hide();
    mDropLabel->hide();
    mOKButton->setEnabled(true);
    const QIcon dark = Tinted(QColor(0x33, 0x33, 0x33));
    mViewButton->setIcon(dark);
    mtViewButton->setIcon(dark);
    mFinderViewButton->show();
    mViewButton->show();
    mtViewButton->show();
    SetImage = true;
    return true;
}

// Decodes the file on a worker thread, reduced to the kept size. Each call takes a new number, and
// a result with an older number is dropped. If a second file is chosen while the first is
// decoding, the first result carries 1 against a current 2 and is ignored, whichever ends first.
void ImageSheet::DecodeKept(const QString& file) {
    const int generation = ++mDecodeGeneration;
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, file, generation] {
        const QImage picture = watcher->result();
        watcher->deleteLater();
        if (generation != mDecodeGeneration)
            return;
        if (picture.isNull()) {
            // The size could be read but the picture could not. The sheet keeps the file and its
            // fields, only the canvas stays empty.
            ShowError(
                App::Translate(AppTexts::kErrorImageUnreadable(), QFileInfo(file).fileName()));
            return;
        }
        // Both must be set before DrawPreview, which draws only if the kept file is the chosen
        // one.
        mKept = picture;
        mKeptFile = file;
        DrawPreview();
        mPreviewReady = true;
    });
    watcher->setFuture(QtConcurrent::run(
        [file] { return ImageFiles::ReadScaled(file, QSize(kKeptSide, kKeptSide)); }));
}

// Builds a square picture as high as the canvas, with the kept picture fitted into it. It does
// nothing while there is no decoded picture for the present file, so it may be called at any time,
// also in the middle of a resize.
void ImageSheet::DrawPreview() {
    if (mKept.isNull() || mKeptFile != mUploadItem)
        return;
    const int side = mPreview->height();
    if (side <= 0)
        return;
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // The place comes from the original size, not from the reduced copy, and the copy is then
    // stretched into it. The result has the same proportions however far the copy was reduced.
    const QRect drawn = PreviewPlacement(QSize(OrigW, OrigH), side);
    {
        // The inner block ends the painter before the picture is handed on, as an image should not
        // be copied while it is being painted.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(drawn, mKept);
    }
    mPreview->SetPicture(picture);
}

void ImageSheet::SelectButton_Action() {
    const QString file = Steps().ChooseFile ? Steps().ChooseFile(this) : QString();
    // No step for choosing and a cancelled choice both give an empty name, and the present picture
    // stays.
    if (file.isEmpty())
        return;
    SetImage = false;
    SetCanvas(file);
}

void ImageSheet::Preview_DragEnter() {
    mDropRoundRectangle->SetHighlight(true);
}

void ImageSheet::Preview_DragExit() {
    mDropRoundRectangle->SetHighlight(false);
}

void ImageSheet::Preview_DropObject(const QString& file) {
    if (file.isEmpty())
        return;
    SetImage = false;
    SetCanvas(file);
}

void ImageSheet::CaptureButton_Action() {
    // With Alt held the editor's window is minimised, which takes it out of the way of the
    // capture. The callback below brings it back.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) {
        if (mEditorWindow)
            mEditorWindow->showMinimized();
    }
    if (!Steps().Capture)
        return;
    // The capture can end after the sheet has been closed and deleted. The guarded pointer is then
    // null and the callback does nothing.
    QPointer<ImageSheet> self(this);
    Steps().Capture(this, [self](const QString& file) {
        if (!self)
            return;
        // The windows come back whether or not a picture was taken; an empty file name only skips
        // the loading.
        if (self->mEditorWindow && self->mEditorWindow->isMinimized())
            self->mEditorWindow->showNormal();
        self->show();
        self->raise();
        self->activateWindow();
        if (!file.isEmpty()) {
            self->SetImage = false;
            self->SetCanvas(file);
        }
    });
}

void ImageSheet::FinderViewButton_Action() {
    if (mUploadItem.isEmpty() || !Steps().Reveal)
        return;
    Steps().Reveal(QFileInfo(mUploadItem).absoluteFilePath());
}

// ---- The preview windows ----

void ImageSheet::ShowPreviewWindow(QPointer<ImagePreview>& window, const QString& kind,
                                   const QImage& picture, const QString& title,
                                   const QPoint& contentAt) {
    // Remembered before the window is made, because only a new window is placed. One that is open
    // already gets the new picture and stays where the user has moved it.
    const bool isNew = !window;
    if (isNew)
        window = new ImagePreview(this, kind);
    window->PreviewKind = kind;
    if (!title.isEmpty())
        window->setWindowTitle(title);
    window->ShowPicture(picture);
    if (isNew) {
        // Made after ShowPicture, which gives the window its final size.
        QRect place(contentAt, window->size());
        // The window stays on the screen.
        if (const QScreen* s = screen()) {
            // The frame's title bar lies above the content.
            const QRect room = s->availableGeometry().adjusted(0, kTitleRoom, 0, 0);
            // On a screen whose last column is 1919, a window 300 wide at 1800 would end at 2099.
            // It is moved to end at 1919 and so starts at 1620.
            if (place.right() > room.right())
                place.moveRight(room.right());
            if (place.bottom() > room.bottom())
                place.moveBottom(room.bottom());
            // Left and top are corrected last and win over right and bottom. A window larger than
            // the room keeps its upper left corner and title bar on the screen.
            place.moveLeft(std::max(place.left(), room.left()));
            place.moveTop(std::max(place.top(), room.top()));
        }
        window->setGeometry(place);
    }
    window->show();
    window->raise();
}

// Opens the window with the original picture, or closes it if it is open; the window's closeEvent
// then unticks the button.
void ImageSheet::ViewButton_Action() {
    if (OriginalPreviewWindow) {
        OriginalPreviewWindow->close();
        return;
    }
    // A click has already flipped the checkable button. It is set back first and ticked again only
    // when there is a file to show.
    mViewButton->setChecked(false);
    if (mUploadItem.isEmpty())
        return;
    if (!QFileInfo::exists(mUploadItem)) {
        if (Steps().Beep)
            Steps().Beep();
        return;
    }
    mViewButton->setChecked(true);
    const QString file = mUploadItem;
    auto* watcher = new QFutureWatcher<QImage>(this);
    // The full picture is read on a worker. The window opens only if a picture came and the button
    // is still ticked at that time.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, file] {
        const QImage picture = watcher->result();
        watcher->deleteLater();
        if (picture.isNull() || !mViewButton->isChecked()) {
            mViewButton->setChecked(false);
            return;
        }
        // Taken when the picture is ready and not at the click, so the window appears beside the
        // button even if the sheet has moved since.
        const QPoint origin = mapToGlobal(QPoint(0, 0));
        const QRect button = mViewButton->geometry();
        ShowPreviewWindow(OriginalPreviewWindow, QStringLiteral("Original"), picture,
                          QFileInfo(file).fileName(),
                          origin + QPoint(button.left() + 3, button.bottom() + 1 + 14));
    });
    watcher->setFuture(QtConcurrent::run([file] { return ImageFiles::ReadUpright(file); }));
}

// Shows the picture as it would be prepared with the present settings, not a scaled view of the
// original. The file is really written to the working folder, then read back for the window. A
// second click on an open window closes it.
void ImageSheet::tViewButton_Action() {
    if (ImagePreviewWindow) {
        ImagePreviewWindow->close();
        return;
    }
    mtViewButton->setChecked(false);
    if (mUploadItem.isEmpty())
        return;
    QString problem;
    // If the settings don't allow a preparation, the button stays unticked and no message is shown
    // here; the reason in problem is not used.
    const auto request = PrepareRequest(&problem);
    if (!request)
        return;
    mtViewButton->setChecked(true);
    // Shared with PreviewRefresh: any later request, from either method, makes this result stale.
    const int generation = ++mPreviewGeneration;
    // Queued as not replaceable, so a refresh can't drop the job while it waits.
    Queue(*request, false, true,
          [this, generation](const ImageSheetPrepare::Result& result, const QImage& picture) {
              if (generation != mPreviewGeneration || !mtViewButton->isChecked())
                  return;
              if (picture.isNull()) {
                  mtViewButton->setChecked(false);
                  return;
              }
              const QPoint origin = mapToGlobal(QPoint(0, 0));
              const QRect button = mtViewButton->geometry();
              ShowPreviewWindow(ImagePreviewWindow, QStringLiteral("Thumbnail"), picture,
                                QFileInfo(result.File).fileName(),
                                origin +
                                    QPoint(button.left() + button.width() - 1, button.top() + 18));
          });
}

void ImageSheet::LivePreviewTimer_Action() {
    // Empty until a first preparation has succeeded; before that there is nothing to refresh.
    if (mConvertedItem.isEmpty())
        return;
    // A slider that was moved and came back to the value last prepared needs no new preparation.
    if (mSizeSlider->value() == LastSliderValue)
        return;
    LastSliderValue = mSizeSlider->value();
    PreviewRefresh();
}

// Prepares the file again and shows it in the open preview window; the
// newest request wins.
void ImageSheet::PreviewRefresh() {
    QString problem;
    const auto request = PrepareRequest(&problem);
    if (!request)
        return;
    const int generation = ++mPreviewGeneration;
    // Being replaceable, this job pushes out refreshes still waiting in the queue. One already
    // running can't be stopped, and its result is dropped by the number instead.
    Queue(*request, true, true,
          [this, generation](const ImageSheetPrepare::Result& result, const QImage& picture) {
              if (generation != mPreviewGeneration || !result.OK() || !ImagePreviewWindow)
                  return;
              if (!picture.isNull())
                  ImagePreviewWindow->ShowPicture(picture);
          });
}

// ---- Preparing ----

QString ImageSheet::EnsureWorkingDir() {
    // A folder removed under the sheet is made again.
    if (mWorkingDir.isEmpty() || !QFileInfo(mWorkingDir).isDir()) {
        class App* app = App();
        if (!app)
            return {};
        // An exception here ends as an empty path. Callers therefore have one failure to test for
        // and no exception leaves the sheet.
        try {
            mWorkingDir = app->GetTemporaryItem(true);
        } catch (...) {
            mWorkingDir.clear();
        }
        if (!mWorkingDir.isEmpty())
            PrivateFiles::MakeFolder(mWorkingDir);
    }
    return mWorkingDir;
}

// Turns the controls into a request, or returns nothing and puts a message into problem, which
// must not be null. Without a chosen file there is no message. Sizes and name are checked before
// the folder is made, so refused settings leave nothing on the disk.
std::optional<ImageSheetPrepare::Request> ImageSheet::PrepareRequest(QString* problem) {
    if (mUploadItem.isEmpty())
        return std::nullopt;
    const Modes modes = CurrentModes();
    const Shape shape = ShapeOf(modes.Square, mSizeSlider->value());
    const QString name = Ticked(mCreateThmbCheckBox) ? mtNameField->text() : mNameField->text();
    if (const auto bad = BadSide(shape, mWidthField->text(), mHeightField->text(), OrigW, OrigH)) {
        // The limit named in the message. For an original of 800 by 600 it is 600 for either side
        // of a square, since a square can't exceed the shorter side. Otherwise it is 800 for the
        // width and 600 for the height.
        const int shorter = std::min(OrigW, OrigH);
        const bool height = *bad == QLatin1String("height");
        const int limit = shape == Shape::Square ? shorter : (height ? OrigH : OrigW);
        *problem =
            App::Translate(height ? AppTexts::kErrorImageHeight() : AppTexts::kErrorImageWidth(),
                           QString::number(limit));
        return std::nullopt;
    }
    // The name stays a name: nothing outside the sheet's folder is written.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String("..") ||
        (shape != Shape::Copy && !ImageSheetPrepare::CanWrite(name))) {
        *problem = App::Translate(AppTexts::kErrorImagePrepare(), name);
        return std::nullopt;
    }
    const QString folder = EnsureWorkingDir();
    if (folder.isEmpty()) {
        *problem = App::Translate(AppTexts::kErrorImagePrepare(), name);
        return std::nullopt;
    }
    ImageSheetPrepare::Request request;
    request.Source = mUploadItem;
    // The source is never the target folder's business: results go under the checked name into the
    // sheet's own folder.
    request.Target = QDir(folder).filePath(name);
    request.Shape = shape;
    request.Width = FieldNumber(mWidthField->text());
    request.Height = FieldNumber(mHeightField->text());
    request.OrigW = OrigW;
    request.OrigH = OrigH;
    // Any value of the setting other than "true", an empty one included, keeps the tag.
    request.KeepOrientationTag =
        App()->normalizeOrientation.compare(QLatin1String("true"), Qt::CaseInsensitive) != 0;
    return request;
}

// Adds a preparation and starts it if none is running; otherwise it waits its turn. A replaceable
// job first removes the replaceable ones still waiting, and their callbacks are never called.
// Callers that need an answer must queue with replaceable false.
void ImageSheet::Queue(const ImageSheetPrepare::Request& request, bool replaceable, bool decode,
                       PreparedDone done) {
    if (replaceable)
        mQueue.removeIf([](const Job& job) { return job.Replaceable; });
    mQueue.append({request, replaceable, decode, std::move(done)});
    if (!mPreparing)
        StartNextPreparation();
}

// Takes the oldest waiting job to a worker thread. The finished handler runs in the sheet's thread
// and calls this method again, which works off the queue until it is empty.
void ImageSheet::StartNextPreparation() {
    if (mQueue.isEmpty())
        return;
    Job job = mQueue.takeFirst();
    mPreparing = true;
    auto* watcher = new QFutureWatcher<Prepared>(this);
    connect(watcher, &QFutureWatcher<Prepared>::finished, this,
            [this, watcher, done = std::move(job.Done)] {
                const Prepared prepared = watcher->result();
                watcher->deleteLater();
                mPreparing = false;
                // Set before the callback, which can then rely on it. A failed preparation leaves
                // the last good file in place.
                if (prepared.Result.OK())
                    mConvertedItem = prepared.Result.File;
                if (done)
                    done(prepared.Result, prepared.Picture);
                StartNextPreparation();
            });
    // The worker gets its own copies and touches neither the sheet nor its controls, which belong
    // to the user interface's thread.
    const ImageSheetPrepare::Request request = job.Request;
    const bool decode = job.Decode;
    watcher->setFuture(QtConcurrent::run([request, decode] {
        Prepared prepared;
        prepared.Result = ImageSheetPrepare::Prepare(request);
        if (decode && prepared.Result.OK())
            prepared.Picture = ImageFiles::ReadUpright(prepared.Result.File);
        return prepared;
    }));
}

// ---- Size and thumbnail options ----

Modes ImageSheet::CurrentModes() const {
    Modes modes;
    modes.Thumbnail =
        Ticked(mCreateThmbCheckBox) || (Ticked(mOGCB) && mOGMenu->currentIndex() == 1);
    // The square box is enabled exactly in the thumbnail mode (also while the
    // uploads have every control disabled).
    modes.Square = modes.Thumbnail && Ticked(mConvertThmbCheckBox);
    return modes;
}

// Copies the controls into a plain value for the size rules, which change that value.
// ApplySizeState then writes it back.
SizeState ImageSheet::CurrentSizeState() const {
    SizeState state;
    state.OrigW = OrigW;
    state.OrigH = OrigH;
    state.Width = mWidthField->text();
    state.Height = mHeightField->text();
    state.Slider = mSizeSlider->value();
    state.Square = CurrentModes().Square;
    return state;
}

// Writes a state back into the controls. With sliderMoved false the slider is left alone, which is
// right when the slider itself or a mode caused the change.
void ImageSheet::ApplySizeState(const SizeState& state, bool sliderMoved) {
    if (sliderMoved && state.Slider != mSizeSlider->value()) {
        {
            // Unblocked, the new value would run SizeSlider_ValueChanged, which would calculate
            // both fields again from the rounded percentage and overwrite the number just typed.
            // The label, the thumbnail box and the timer are therefore updated by hand below.
            const QSignalBlocker block(mSizeSlider);
            mSizeSlider->setValue(state.Slider);
        }
        mPercentLabel->setText(QString::number(state.Slider) + QLatin1Char('%'));
        ShowThumbnailAvailability();
        if (!mConvertedItem.isEmpty())
            mLivePreviewTimer->start();
    }
    // Set only if different, since setText moves the cursor to the end and clears the field's undo
    // history.
    if (mWidthField->text() != state.Width)
        mWidthField->setText(state.Width);
    if (mHeightField->text() != state.Height)
        mHeightField->setText(state.Height);
}

void ImageSheet::SetSliderValue(int value) {
    mSizeSlider->setValue(value);
}

// Runs for the user's moves and for SetSliderValue, but not for the blocked change in
// ApplySizeState. The slider leads here and the two fields follow it.
void ImageSheet::SizeSlider_ValueChanged() {
    const int v = mSizeSlider->value();
    mPercentLabel->setText(QString::number(v) + QLatin1Char('%'));
    ShowThumbnailAvailability();
    SizeState state = CurrentSizeState();
    SliderChanged(state, v);
    ApplySizeState(state, false);
    if (!mConvertedItem.isEmpty())
        mLivePreviewTimer->start();
}

// Applies the size rule once the field is left, not at every digit, so a half-typed number changes
// nothing. The second argument of FieldLeft tells the fields apart: false for the width, true for
// the height.
void ImageSheet::WidthField_LostFocus() {
    SizeState state = CurrentSizeState();
    FieldLeft(state, false, Ticked(mConvertThmbCheckBox));
    ApplySizeState(state, true);
}

void ImageSheet::HeightField_LostFocus() {
    SizeState state = CurrentSizeState();
    FieldLeft(state, true, Ticked(mConvertThmbCheckBox));
    ApplySizeState(state, true);
}

// Return moves on to the next field. The result true makes eventFilter swallow the key; otherwise
// the dialog would press its default button, OK, and start the action.
bool ImageSheet::NameField_KeyDown(const QString& key) {
    if (!IsReturn(key))
        return false;
    mPathField->setFocus(Qt::TabFocusReason);
    return true;
}

bool ImageSheet::PathField_KeyDown(const QString& key) {
    if (!IsReturn(key))
        return false;
    // A disabled field can't take the focus, so outside the thumbnail mode Return goes round to
    // the first field.
    if (mtNameField->isEnabled())
        mtNameField->setFocus(Qt::TabFocusReason);
    else
        mAltField->setFocus(Qt::TabFocusReason);
    return true;
}

bool ImageSheet::WidthField_KeyDown(const QString& key) {
    if (!IsReturn(key))
        return false;
    // Moving the focus also sends the field its FocusOut, so Return applies the size rule as well.
    mAltField->setFocus(Qt::TabFocusReason);
    return true;
}

bool ImageSheet::HeightField_KeyDown(const QString& key) {
    return WidthField_KeyDown(key);
}

void ImageSheet::CreateThmbCheckBox_Action() {
    // clicked arrives after the box has changed, so these are already the new modes.
    const Modes modes = CurrentModes();
    // A ticked square box begins to count when the thumbnail mode comes on and stops when it goes
    // off, so the fields have to be adjusted in both directions.
    if (Ticked(mConvertThmbCheckBox)) {
        SizeState state = CurrentSizeState();
        SquareApplied(state, modes.Thumbnail);
        ApplySizeState(state, false);
    }
    ToggleThmbnail();
    if (ImagePreviewWindow)
        PreviewRefresh();
}

// The box can be clicked only in thumbnail mode, so its own tick is enough to decide whether the
// square applies.
void ImageSheet::ConvertThmbCheckBox_Action() {
    SizeState state = CurrentSizeState();
    SquareApplied(state, Ticked(mConvertThmbCheckBox));
    ApplySizeState(state, false);
    if (ImagePreviewWindow)
        PreviewRefresh();
}

// A picture at full size needs no thumbnail, so below 100 the box is on and at 100 it is off, with
// a tool tip that gives the reason. The tick itself is not touched.
void ImageSheet::ShowThumbnailAvailability() {
    const bool below = mSizeSlider->value() < 100;
    mCreateThmbCheckBox->setEnabled(below);
    mCreateThmbCheckBox->setToolTip(below ? QString() : AppTexts::kHelpThumbnailFullSize());
}

// Has to run after every change of the thumbnail box, the og:image box or its menu, as each can
// switch the mode.
void ImageSheet::ToggleThmbnail() {
    const bool on = CurrentModes().Thumbnail;
    mConvertThmbCheckBox->setEnabled(on);
    mtNameField->setEnabled(on);
    SetTextColor(mtNameLabel, on ? QColor(Qt::black) : kGrey);
}

// ---- og:image and HTML options ----

void ImageSheet::AsHTMLCheckBox_Action() {
    mInsertMenu->setEnabled(Ticked(mAsHTMLCheckBox));
}

void ImageSheet::OGCB_Action() {
    if (Ticked(mOGCB)) {
        mOGMenu->show();
        mOnlyOGCB->show();
        // The box keeps its tick while it is hidden, so its effect on the insertion controls has
        // to be applied again when og:image comes back.
        if (Ticked(mOnlyOGCB)) {
            mAsHTMLCheckBox->setEnabled(false);
            mInsertMenu->setEnabled(false);
        }
    } else {
        mOGMenu->hide();
        mOnlyOGCB->hide();
        mAsHTMLCheckBox->setEnabled(true);
        mInsertMenu->setEnabled(true);
    }
    ToggleThmbnail();
}

void ImageSheet::OGMenu_Change() {
    ToggleThmbnail();
}

void ImageSheet::OnlyOGCB_Action() {
    const bool on = Ticked(mOnlyOGCB);
    // A picture uploaded only as og:image is not inserted into the text, so the choices for the
    // insertion are switched off.
    mAsHTMLCheckBox->setEnabled(!on);
    mInsertMenu->setEnabled(!on);
}

// ---- Keys and focus ----

bool ImageSheet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QString text = key->text();
        // Both keys are reduced to the one character that IsReturn looks for, whatever text the
        // platform sends with them.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            text = QString(QChar(13));
        bool handled = false;
        if (watched == mNameField)
            handled = NameField_KeyDown(text);
        else if (watched == mPathField)
            handled = PathField_KeyDown(text);
        else if (watched == mWidthField)
            handled = WidthField_KeyDown(text);
        else if (watched == mHeightField)
            handled = HeightField_KeyDown(text);
        // Handled keys stop here. Everything else, the FocusOut events included, goes on, so the
        // fields still edit and redraw as usual.
        if (handled)
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        // FocusOut also comes when the whole window loses the focus, so the size rule is applied
        // then too.
        if (watched == mWidthField)
            WidthField_LostFocus();
        else if (watched == mHeightField)
            HeightField_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

// Without an App there is nobody to show the box, and the message is dropped.
void ImageSheet::ShowError(const QString& message) {
    if (class App* app = App())
        app->MessageBox(this, message, false, QString(), QStringLiteral("OK"), QString(), QString(),
                        QStringLiteral("Caution"));
}
