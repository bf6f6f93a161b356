/*
 * Collects a label and an address and puts the markup built from them into the editor's text.
 * Prepare chooses between the link and the image form, the text handlers keep the buttons in step
 * with the fields, and OKButton_Action hands the fields to LinkMarkup and the result to the
 * editor. Upload and title fetch are asynchronous: each sets mBusy through SetBusy, which blocks
 * the buttons and closing, until its callback fills the fields. Alongside the texts the dialog
 * remembers where they came from (a page, the entry or the server), for LinkMarkup to use.
 */
#include "dialogs/LinkDialog.h"

#include "app/App.h"
#include "dataapi/PageFetch.h"
#include "dialogs/DialogServices.h"
#include "dialogs/InsertionEditor.h"
#include "dialogs/LinkMarkup.h"
#include "dialogs/PageTitle.h"
#include "platform/OffThreadCall.h"
#include "texts/AppTexts.h"
#include "texts/Pictures.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr int kDesignWidth = 480;

// Our refresh picture: an open circle with an arrowhead, in one colour.
QIcon RefreshPicture(const QColor& color) {
    QPixmap picture(32, 32);
    // 32 pixels at ratio 2 are painted in a 16 by 16 coordinate space, which the numbers below
    // refer to.
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF circle(2.5, 2.5, 11, 11);
    // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock. From 100
    // degrees over 290 the arc ends at 30, leaving a gap of 70 degrees at the upper right for the
    // arrowhead.
    painter.drawArc(circle, 100 * 16, 290 * 16);
    QPainterPath head;
    head.moveTo(8.6, 0.4);
    head.lineTo(12.4, 2.8);
    head.lineTo(8.6, 5.2);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(head);
    return QIcon(picture);
}

bool IsLink(const QString& kind) {
    return kind.compare(QLatin1String("link"), Qt::CaseInsensitive) == 0;
}

bool IsImageKind(const QString& kind) {
    return kind.compare(QLatin1String("image"), Qt::CaseInsensitive) == 0;
}

} // namespace

// The parent may be null: the dialog then has no window above it, and OK inserts nothing.
LinkDialog::LinkDialog(InsertionEditor* parent)
    : QDialog(parent ? parent->EditorWindow() : nullptr), Parent(parent) {
    setWindowTitle(QString());
    // A sheet: a title bar without buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Equal minimum and maximum heights leave only the width free to change, never below the
    // design width.
    setMinimumSize(kDesignWidth, 150);
    setMaximumSize(32000, 150);
    resize(kDesignWidth, 150);
    // The controls have to exist before the two steps after it. Those run before the signals are
    // connected, so what they set does not reach the handlers.
    CreateControls();
    RefreshButton_Open();
    AsHTMLCheckBox_Open();

    connect(mLabelField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // What came from a page stays the page's through the user's edits.
        mFromPage = LinkMarkup::FromPage(mLabelBefore, mFromPage, text);
        // Updated after FromPage, which needs the text before the edit and the text after it to
        // carry the marks over.
        mLabelBefore = text;
        LabelField_TextChange();
    });
    connect(mURLField, &QLineEdit::textChanged, this, [this] { URLField_TextChange(); });
    connect(mOKButton, &QPushButton::clicked, this, [this] { OKButton_Action(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { CancelButton_Action(); });
    connect(mUploadButton, &QPushButton::clicked, this, [this] { UploadButton_Action(); });
    connect(mRefreshButton, &QToolButton::clicked, this, [this] { RefreshButton_Action(); });
    connect(mAsHTMLCheckBox, &QCheckBox::toggled, this, [this] { AsHTMLCheckBox_Action(); });
    // Accepting and rejecting both emit finished, so either way of closing reaches Event_Close.
    connect(this, &QDialog::finished, this, [this] { Event_Close(); });
}

LinkDialog::~LinkDialog() = default;

// Places are given for the design width and kept; ApplyLocks derives the actual geometry from
// them.
void LinkDialog::Place(QWidget* control, const QRect& place, bool right, bool stretch) {
    mLocked.append({control, place, right, stretch});
    control->setGeometry(place);
}

void LinkDialog::ApplyLocks() {
    // At a width of 600, dx is 120: the OK button moves from x 392 to 512, and the address field
    // grows from 353 to 473. Working from the stored places keeps repeated resizes from adding up.
    const int dx = width() - kDesignWidth;
    for (const Locked& l : mLocked) {
        QRect r = l.Place;
        if (l.Stretch)
            r.setWidth(r.width() + dx);
        else if (l.Right)
            r.translate(dx, 0);
        l.Control->setGeometry(r);
    }
}

void LinkDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ApplyLocks();
}

void LinkDialog::CreateControls() {
    mLabelField = new QLineEdit(this);
    mLabelField->setPlaceholderText(AppTexts::kInputAltLabel());
    Place(mLabelField, QRect(81, 71, 389, 22), false, true);

    mURLField = new QLineEdit(QStringLiteral("http://"), this);
    mURLField->setPlaceholderText(QStringLiteral("URL"));
    Place(mURLField, QRect(81, 36, 353, 22), false, true);

    mOKButton = new QPushButton(QStringLiteral("OK"), this);
    // Enter presses OK; the other push buttons give up autoDefault so that focus on them does not
    // take Enter over.
    mOKButton->setDefault(true);
    mOKButton->setAutoDefault(true);
    mOKButton->setEnabled(false);
    Place(mOKButton, QRect(392, 117, 78, 20), true, false);

    mCancelButton = new QPushButton(AppTexts::kButtonCancel(), this);
    mCancelButton->setAutoDefault(false);
    Place(mCancelButton, QRect(304, 117, 82, 20), true, false);

    mUploadButton = new QPushButton(AppTexts::kButtonUpload(), this);
    mUploadButton->setAutoDefault(false);
    Place(mUploadButton, QRect(11, 117, 96, 20), false, false);

    mIconLabel = new QLabel(this);
    mIconLabel->setPixmap(InsertImageIcon());
    mIconLabel->setScaledContents(true);
    mIconLabel->setFocusPolicy(Qt::NoFocus);
    mIconLabel->setAttribute(Qt::WA_TranslucentBackground);
    Place(mIconLabel, QRect(18, 32, 50, 50), false, false);

    mRefreshButton = new QToolButton(this);
    mRefreshButton->setEnabled(false);
    mRefreshButton->setIconSize(QSize(16, 16));
    Place(mRefreshButton, QRect(437, 36, 29, 24), true, false);

    mGetProgress = new QProgressBar(this);
    // An empty range makes the bar show activity without a percentage.
    mGetProgress->setRange(0, 0);
    mGetProgress->setTextVisible(false);
    mGetProgress->hide();
    Place(mGetProgress, QRect(231, 61, 27, 27), false, false);

    mAsHTMLCheckBox = new QCheckBox(AppTexts::kLabelAsHTML(), this);
    Place(mAsHTMLCheckBox, QRect(110, 118, 118, 20), true, false);

    mTargetMenu = new QComboBox(this);
    mTargetMenu->addItems({QString(), QStringLiteral("_blank"), QStringLiteral("_self")});
    mTargetMenu->setEnabled(false);
    Place(mTargetMenu, QRect(228, 117, 68, 20), true, false);

    // The address comes first in the tab order and gets the focus, although the label field is
    // created before it.
    setTabOrder(mURLField, mLabelField);
    setTabOrder(mLabelField, mOKButton);
    setTabOrder(mOKButton, mCancelButton);
    setTabOrder(mCancelButton, mUploadButton);
    setTabOrder(mUploadButton, mRefreshButton);
    setTabOrder(mRefreshButton, mAsHTMLCheckBox);
    setTabOrder(mAsHTMLCheckBox, mTargetMenu);
    mURLField->setFocus();
}

void LinkDialog::RefreshButton_Open() {
    mRefreshButton->setToolTip(AppTexts::kHelpGetTitle());
    mRefreshButton->setIcon(RefreshPicture(QColor(153, 153, 153)));
}

void LinkDialog::AsHTMLCheckBox_Open() {
    if (mAsHTMLCheckBox->text().compare(QLatin1String("Insert As HTML"), Qt::CaseInsensitive) !=
        0) {
        // For a caption other than the English one, the box moves from x 110 to 120 and the menu
        // from 228 to 219. The stored places are changed, so later resizes keep the shift.
        for (Locked& l : mLocked) {
            if (l.Control == mAsHTMLCheckBox)
                l.Place.translate(10, 0);
            else if (l.Control == mTargetMenu)
                l.Place.translate(-9, 0);
        }
        ApplyLocks();
    }
    // The word class is needed because a function of the same name hides the type. The toggled
    // signal is not connected yet, so the menu has to be enabled here by hand.
    if (class App* app = App(); app && app->LinkInsertAsHTML) {
        mAsHTMLCheckBox->setChecked(true);
        mTargetMenu->setEnabled(true);
    }
}

// Runs once on a new dialog, before it is shown: hidden controls are not brought back, and the
// image form would widen the address field again on a second call.
void LinkDialog::Prepare(const LinkDialogOpening& opening) {
    if (opening.Image) {
        mAsHTMLCheckBox->hide();
        mTargetMenu->hide();
        mRefreshButton->hide();
        // The address field takes over the refresh button's room: 353 becomes 389, so its right
        // edge, 81 + 389 = 470, meets the label field's.
        for (Locked& l : mLocked)
            if (l.Control == mURLField)
                l.Place.setWidth(l.Place.width() + 36);
        ApplyLocks();
        mUploadButton->hide();
        Kind = QStringLiteral("image");
    } else {
        mIconLabel->setPixmap(InsertLinkIcon());
        mIconLabel->update();
        if (opening.LinkTextCue)
            mLabelField->setPlaceholderText(AppTexts::KLinkText());
        if (opening.HideUpload)
            mUploadButton->hide();
        mOtherServer = opening.OtherServer;
        Kind = QStringLiteral("link");
    }
    // Kind has to be set by now, since setting the address runs URLField_TextChange, which reads
    // it.
    mLabelField->setText(opening.Label);
    if (opening.URL) {
        mURLField->setText(*opening.URL);
        // Kept so that OK can tell an address left as it was found from one the user edited.
        mFoundURL = *opening.URL;
        mFoundInText = true;
        mLabelField->setFocus();
    }
}

void LinkDialog::LabelField_TextChange() {
    mOKButton->setEnabled(!mBusy && LinkMarkup::OKEnabled(mLabelField->text(), mURLField->text()));
}

// The address counts for OK as well as for the title button, so both are worked out here. The
// image form has no title button and stops after OK.
void LinkDialog::URLField_TextChange() {
    LabelField_TextChange();
    if (IsImageKind(Kind))
        return;
    const bool enabled = !mBusy && LinkMarkup::TitleButtonEnabled(mURLField->text());
    mRefreshButton->setEnabled(enabled);
    mRefreshButton->setIcon(RefreshPicture(enabled ? QColor(85, 85, 85) : QColor(153, 153, 153)));
}

void LinkDialog::AsHTMLCheckBox_Action() {
    mTargetMenu->setEnabled(mAsHTMLCheckBox->isChecked());
}

void LinkDialog::OKButton_Action() {
    if (!Parent || mBusy || !mOKButton->isEnabled())
        return;
    ButtonPressed = QStringLiteral("OK");
    // The undo snapshot has to precede the replacement. If it or the replacement fails, the dialog
    // beeps and stays open with its fields intact.
    if (!Parent->EditorAction()) {
        Beep();
        return;
    }
    class App* app = App();
    LinkMarkup::Input markup;
    // Without an application object the markup is Markdown.
    markup.Image = !IsLink(Kind);
    markup.MarkdownFormat =
        !app || app->TextFormat.compare(QLatin1String("Markdown"), Qt::CaseInsensitive) == 0;
    markup.Label = mLabelField->text();
    markup.URL = mURLField->text();
    if (!markup.Image) {
        markup.AsHTML = mAsHTMLCheckBox->isChecked();
        if (markup.AsHTML)
            markup.Target = mTargetMenu->currentText();
        // The next link dialog starts with this choice, which AsHTMLCheckBox_Open reads.
        if (app)
            app->LinkInsertAsHTML = markup.AsHTML;
    }
    markup.FromPage = mFromPage;
    // Both origins hold only while the field's text equals the remembered address; a single
    // changed character ends them.
    markup.URLAsFound = mFoundInText && markup.URL == mFoundURL;
    markup.URLFromServer = !mServerURL.isEmpty() && markup.URL == mServerURL;
    if (!Parent->ReplaceSelection(LinkMarkup::Build(markup))) {
        Beep();
        return;
    }
    accept();
}

void LinkDialog::CancelButton_Action() {
    if (mBusy)
        return;
    ButtonPressed = QStringLiteral("Cancel");
    reject();
}

void LinkDialog::reject() {
    // Escape must not close the dialog under a running upload, whose reply
    // still has to reach its fields.
    if (mBusy)
        return;
    QDialog::reject();
}

// A request to close the window is turned down while busy, just as reject turns down Escape.
void LinkDialog::closeEvent(QCloseEvent* event) {
    if (mBusy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The sheet registers itself each time it becomes active; Event_Close takes the registration back.
bool LinkDialog::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && Parent)
        Parent->SetChildWindow(this);
    return QDialog::event(event);
}

void LinkDialog::Event_Close() {
    // mClosed lets the editor be told only once, even if finished comes again.
    if (mClosed || !Parent)
        return;
    mClosed = true;
    Parent->SetChildWindow(nullptr);
    Parent->RefreshPreview();
}

void LinkDialog::SetBusy(bool busy) {
    // Has to be set first: when work ends, URLField_TextChange reads it and works out OK and the
    // title button from the present texts instead of simply turning them on. The text fields stay
    // editable meanwhile.
    mBusy = busy;
    mGetProgress->setVisible(busy);
    mUploadButton->setEnabled(!busy);
    mCancelButton->setEnabled(!busy);
    if (busy) {
        mOKButton->setEnabled(false);
        mRefreshButton->setEnabled(false);
        mGetProgress->repaint();
    } else {
        URLField_TextChange();
    }
}

void LinkDialog::Beep() {
    DialogServices::Beep();
}

void LinkDialog::UploadButton_Action() {
    class App* app = App();
    if (mBusy || !app)
        return;
    // An upload through the current settings would land on another server's
    // blog of the same id than the editor's.
    if (!mOtherServer.isEmpty()) {
        app->MessageBox(this, App::Translate(AppTexts::kErrorImageOtherServer(), mOtherServer),
                        false, QString(), QStringLiteral("OK"), QStringLiteral("Cancel"), QString(),
                        QStringLiteral("Caution"));
        return;
    }
    // Both steps are needed: without either one the button does nothing. An empty file name later
    // ends the upload silently, while a missing answer to the path question beeps.
    if (!UploadSteps.ChooseFile || !UploadSteps.AskUploadPath)
        return;
    const QString file = UploadSteps.ChooseFile(this);
    if (file.isEmpty())
        return;
    const QString fileName = QFileInfo(file).fileName();
    const auto answer =
        UploadSteps.AskUploadPath(this, mLabelField->text(), app->GetUploadPath(fileName));
    if (!answer) {
        Beep();
        return;
    }
    app->InitAPI();
    // Checked after InitAPI, which is what may have set it; without it no upload starts and the
    // dialog never becomes busy.
    if (!app->DataAPI) {
        app->MessageBox(this, AppTexts::kErrorMessage(), false,
                        AppTexts::kErrorServerSettingsNotSaved(), QStringLiteral("OK"),
                        QStringLiteral("Cancel"), QString(), QStringLiteral("Caution"));
        return;
    }
    if (!app->EntryPoints.UploadFile)
        return; // the upload pipeline is not part of the program
    SetBusy(true);
    UploadFileRequest request;
    request.File = file;
    request.UploadPath = answer->Path;
    request.BlogID = QString::number(Parent ? Parent->EntryBlogID() : 0);
    request.Label = answer->Name;
    // The upload runs on a worker: the dialog's buttons stay off until its
    // reply, while every other window goes on.
    app->EntryPoints.UploadFile(
        this, request, [this, name = answer->Name](const UploadFileResult& result) {
            // Busy ends before the outcome is handled, so the new texts can enable OK and a
            // message does not hold the dialog busy while it is open.
            SetBusy(false);
            const LinkUpload::Outcome outcome =
                LinkUpload::ReadResult(result, mLabelField->text(), name);
            switch (outcome.What) {
            case LinkUpload::Outcome::Kind::Filled:
                mLabelField->setText(outcome.Label);
                mServerURL = outcome.URL;
                mURLField->setText(outcome.URL);
                break;
            case LinkUpload::Outcome::Kind::Message:
                if (class App* app = App())
                    app->MessageBox(this, outcome.Message, false, outcome.Detail,
                                    QStringLiteral("OK"), QStringLiteral("Cancel"), QString(),
                                    QStringLiteral("Caution"));
                break;
            case LinkUpload::Outcome::Kind::Beep:
                Beep();
                break;
            }
        });
}

void LinkDialog::RefreshButton_Action() {
    if (mBusy)
        return;
    const QString address = mURLField->text();
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // Tested before SetBusy, so an address that cannot be fetched costs only a beep and no
    // request.
    if (LinkMarkup::IsUnsetURL(address) ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        mGetProgress->hide();
        Beep();
        return;
    }
    SetBusy(true);
    PageFetchRequest request;
    request.Url = url;
    request.DeadlineMs = TitleFetchDeadlineMs;
    request.Enough = PageTitle::ReadEnough;
    // The request is captured by value, because this method returns while the fetch is still
    // running.
    OffThreadCall::Run(
        this, [request] { return FetchPage(request); },
        [this](const PageFetchResult& page) {
            SetBusy(false);
            // A 404 has an empty Failure but still a page of its own; asking for exactly 200 keeps
            // that page's title out of the label.
            if (page.Status != 200 || !page.Failure.isEmpty()) {
                Beep();
                return;
            }
            const QString title = PageTitle::FromReply(page.Headers, page.Body);
            if (title.isEmpty()) {
                Beep();
                return;
            }
            // Has to come before the marks are set: textChanged recomputes mFromPage from the old
            // label, and the assignment after it then marks each character as the page's.
            mLabelField->setText(title);
            // The whole text is the page's now.
            mFromPage = QList<bool>(title.size(), true);
        });
}
