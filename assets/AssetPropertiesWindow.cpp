/*
 * Edits the label, description and tags of one asset and saves them to the server without blocking
 * the program. Fill copies the record into the fields, a later edit sets Changed, and UpdateProps
 * sends a changed copy of the record from a worker. The reply handler replaces Asset and updates
 * the manager's record only on success. Closing is tied to this state: closeEvent puts a close off
 * while mSaving is set, asks about unsaved edits, and otherwise lets the window go. The controls
 * have fixed places that LayoutControls recomputes from the content's size.
 */
#include "assets/AssetPropertiesWindow.h"

#include "app/App.h"
#include "app/MenuBar.h"
#include "assets/AssetManagerModel.h"
#include "assets/AssetManagerWindow.h"
#include "assets/AssetThumbnails.h"
#include "dataapi/DataApiClient.h"
#include "dataapi/MTWire.h"
#include "lists/ListRows.h"
#include "platform/OffThreadCall.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Where a control stands at 320 x 320 and which edges it follows.
struct Place {
    int Left, Top, Width, Height;
    bool Right, Bottom;   // moves with that edge
    bool Wider, Taller;   // widens / grows with the window
    bool JapaneseCaption; // moved 30 left for Japanese
    bool JapaneseField;   // moved 25 left and 25 wider for Japanese
};

// Works from the place at 320 x 320 and the growth dw, dh. With dw 80 and dh 40, the OK button at
// 238, 293 goes to 318, 333 and keeps its size. With a shift of 25, a field at 85 that is 223 wide
// starts at 60 and is 248 wide, so its right edge stays at 308.
void PlaceControl(QWidget* control, const Place& place, int dw, int dh, int shift) {
    int left = place.Left + (place.Right ? dw : 0);
    int top = place.Top + (place.Bottom ? dh : 0);
    int width = place.Width + (place.Wider ? dw : 0);
    const int height = place.Height + (place.Taller ? dh : 0);
    // Captions move by a fixed 30 and not by the shift, whose value only decides whether they
    // move.
    if (place.JapaneseCaption && shift > 0)
        left -= 30;
    if (place.JapaneseField) {
        left -= shift;
        width += shift;
    }
    control->setGeometry(left, top, width, height);
}

} // namespace

AssetPropertiesWindow::AssetPropertiesWindow(const QJsonObject& asset, const QString& endpoint,
                                             int blogID)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint),
      Asset(asset), EndPoint(endpoint), BlogID(blogID) {
    class App* app = App();
    // An accepted close also deletes the window, so code that runs after close() must not count on
    // it for long.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Property"));
    app->SetWindowRole(this, WindowRole::Other);
    QMenuBar* menuBar = app->BuildMenuBar(this);

    mContent = new QWidget(this);
    // These limits keep dw and dh in LayoutControls between 0 and 80.
    mContent->setMinimumSize(320, 320);
    mContent->setMaximumSize(400, 400);
    mContent->setAutoFillBackground(true);
    QPalette palette = mContent->palette();
    palette.setColor(QPalette::Window, Qt::white);
    mContent->setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menuBar);
    layout->addWidget(mContent, 1);

    auto caption = [this](const QString& text) {
        auto* label = new QLabel(text, mContent);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    mIcon = new QLabel(mContent);
    mIcon->setAlignment(Qt::AlignCenter);
    mIcon->setFocusPolicy(Qt::NoFocus);
    mName = new QLineEdit(QStringLiteral("Name"), mContent);
    mName->setReadOnly(true);
    mName->setFrame(false);
    mType = new QLabel(QStringLiteral("(image/png)"), mContent);
    mType->setTextFormat(Qt::PlainText); // the server's MIME type, shown as sent
    mType->setTextInteractionFlags(Qt::NoTextInteraction);
    mURLLabel = caption(QStringLiteral("URL"));
    mURL = new QPlainTextEdit(mContent);
    mURL->setReadOnly(true);
    mURL->setFrameShape(QFrame::NoFrame);
    mURL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mURL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mURL->setFocusPolicy(Qt::ClickFocus);
    QFont small = mURL->font();
    small.setPixelSize(12);
    mURL->setFont(small);
    mLabelLabel = caption(app->kLabelLabel());
    mLabel = new QLineEdit(mContent);
    mDescLabel = caption(app->kDescLabel());
    mDescLabel->setWordWrap(true);
    mDesc = new QPlainTextEdit(mContent);
    mDesc->setTabChangesFocus(true);
    mDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mDesc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTagsLabel = caption(app->kTagsLabel());
    mTags = new QLineEdit(mContent);
    mApply = new QPushButton(app->kButtonApply(), mContent);
    // Apply stays off until MarkChanged sees an edit.
    mApply->setEnabled(false);
    mApply->setDefault(true);
    mApply->setAutoDefault(true);
    mOK = new QPushButton(QStringLiteral("OK"), mContent);
    mOK->setAutoDefault(false);
    for (QPushButton* button : {mApply, mOK}) {
        QFont font = button->font();
        font.setPixelSize(12);
        button->setFont(font);
    }
    mProgress = new QProgressBar(mContent);
    // An empty range makes the bar a busy indicator, as the save reports no progress.
    mProgress->setRange(0, 0);
    mProgress->setTextVisible(false);
    mProgress->hide();
    mSavingNote = new QLabel(app->kMessageClosesAfterSave(), mContent);
    mSavingNote->setWordWrap(true);
    mSavingNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont note = mSavingNote->font();
    note.setPixelSize(10);
    mSavingNote->setFont(note);
    mSavingNote->hide();
    // Focus order: name, label, description, tags, Apply, OK.
    setTabOrder(mName, mLabel);
    setTabOrder(mLabel, mDesc);
    setTabOrder(mDesc, mTags);
    setTabOrder(mTags, mApply);
    setTabOrder(mApply, mOK);

    // textChanged also fires when code sets the text, which is why MarkChanged checks mFilling.
    connect(mLabel, &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    connect(mDesc, &QPlainTextEdit::textChanged, this, [this] { MarkChanged(); });
    connect(mTags, &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    connect(mApply, &QPushButton::clicked, this, Guarded([this] { UpdateProps(); }));
    connect(mOK, &QPushButton::clicked, this, [this] { close(); });
    // Return saves from the one-line fields too.
    for (QLineEdit* field : {mLabel, mTags})
        connect(field, &QLineEdit::returnPressed, this, [this] {
            // Return does nothing while there is nothing to save or a save is running, because
            // Apply is off in both cases.
            if (mApply->isEnabled())
                mApply->click();
        });
    app->AddMenuHandler(this, QStringLiteral("FileClose"), [this] {
        close();
        return true;
    });

    if (app->CurrentLanguage.compare(QStringLiteral("ja"), Qt::CaseInsensitive) == 0)
        mShift = 25;
    // The places depend on the content's size, not the window's, so the content's own resize
    // events are watched.
    mContent->installEventFilter(this);
    // The menu bar's height is added so that the content itself starts at 320 x 320.
    resize(320, 320 + (menuBar ? menuBar->sizeHint().height() : 0));
    LayoutControls();
}

// Covers a window destroyed without passing through closeEvent. An item that still hangs in a menu
// is removed through its parent; one without a parent is deleted here. The pointer is null if the
// item has already gone.
AssetPropertiesWindow::~AssetPropertiesWindow() {
    if (mMenuItem) {
        if (MenuItem* parent = mMenuItem->ParentItem())
            parent->Remove(mMenuItem.data());
        else
            delete mMenuItem.data();
    }
}

// Starts from the fixed places on each call, so moves do not add up. It must also run whenever
// mCloseWhenSaved changes, as the progress bar's width depends on it: normally it spans 14 to 150,
// but during a waiting close it ends at 38, leaving room for the note from 42 to 158, just before
// Apply at 162.
void AssetPropertiesWindow::LayoutControls() {
    // left, top, width, height; moves right, moves down, wider, taller;
    // a caption or a field that moves for Japanese.
    const QList<QPair<QWidget*, Place>> places = {
        {mIcon, {19, 14, 45, 45, false, false, false, false, false, false}},
        {mLabel, {85, 152, 223, 22, false, false, true, false, false, true}},
        {mType, {88, 37, 212, 26, false, false, true, false, false, false}},
        {mURLLabel, {36, 63, 43, 26, false, false, false, false, true, false}},
        {mLabelLabel, {36, 150, 43, 26, false, false, false, false, true, false}},
        {mDescLabel, {2, 183, 77, 35, false, false, false, false, true, false}},
        {mURL, {85, 68, 223, 68, false, false, true, false, false, true}},
        {mDesc, {85, 182, 223, 66, false, false, true, true, false, true}},
        {mTags, {85, 256, 223, 22, false, true, true, false, false, true}},
        {mTagsLabel, {36, 254, 43, 26, false, true, false, false, true, false}},
        {mName, {85, 14, 223, 20, false, false, true, false, false, false}},
        {mOK, {238, 293, 69, 19, true, true, false, false, false, false}},
        {mApply, {162, 293, 69, 19, true, true, false, false, false, false}},
        // While a close waits for the save, the wheel makes room for why.
        {mProgress,
         {14, 290, mCloseWhenSaved ? 24 : 136, 20, false, true, !mCloseWhenSaved, false, false,
          false}},
        {mSavingNote, {42, 286, 116, 28, false, true, true, false, false, false}},
    };
    const int dw = mContent->width() - 320;
    const int dh = mContent->height() - 320;
    for (const auto& [control, place] : places)
        PlaceControl(control, place, dw, dh, mShift);
}

bool AssetPropertiesWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mContent && event->type() == QEvent::Resize)
        LayoutControls();
    return QWidget::eventFilter(watched, event);
}

// Loads the fields without counting that as an edit. The thumbnail arrives later through a signal,
// so the window can be shown before it is there.
void AssetPropertiesWindow::Fill(const QString& thumbFile, const QString& iconUrl) {
    class App* app = App();
    // Without this flag the setters below would reach MarkChanged and turn Apply on.
    mFilling = true;
    const QString fileName = Lists::MemberText(Asset, QStringLiteral("file_name"));
    mName->setText(fileName);
    const QString title = App::Translate(app->kTitleProps(), fileName);
    setWindowTitle(title);
    mLabel->setText(Lists::MemberText(Asset, QStringLiteral("label")));
    mType->setText(AssetManager::TypeText(Asset));
    mDesc->setPlainText(Lists::MemberText(Asset, QStringLiteral("description")));
    mURL->setPlainText(Lists::MemberText(Asset, QStringLiteral("url")));
    // A record without tags leaves the tags field as it stands.
    if (Asset.contains(QStringLiteral("tags")))
        mTags->setText(AssetManager::TagsText(Asset));
    mFilling = false;
    mApply->setEnabled(false);
    Changed = false;

    mThumbFile = thumbFile;
    if (!thumbFile.isEmpty()) {
        AssetThumbnails* thumbnails = AssetThumbnails::Shared();
        // The signal is shared by every listener, so pictures for other files are filtered out by
        // path. It is connected before the request is made, and the connection ends with this
        // window.
        connect(thumbnails, &AssetThumbnails::Ready, this,
                [this](const QString&, const QString& file, const QImage& image) {
                    if (file != mThumbFile || image.isNull())
                        return;
                    // The ratio brings the longer side to about 45 points, within 1 and 2: a 90
                    // pixel picture gets 2 and a 60 pixel one 1.33, both drawn 45 wide or high,
                    // while a 30 pixel one keeps its size.
                    QPixmap picture = QPixmap::fromImage(image);
                    picture.setDevicePixelRatio(
                        qBound(1.0, qMax(image.width(), image.height()) / 45.0, 2.0));
                    mIcon->setPixmap(picture);
                });
        thumbnails->Request(iconUrl, thumbFile);
    }

    auto* item = new MenuWindowProperties();
    item->SetText(MenuCaptionOf(title));
    // The tag carries the window's handle as text, which ties the menu item to this window.
    item->Tag = QString::number(App::WindowHandle(this));
    item->SetVisible(true);
    item->SetEnabled(true);
    mMenuItem = item;
}

void AssetPropertiesWindow::MarkChanged() {
    if (mFilling)
        return;
    Changed = true;
    mApply->setEnabled(true);
}

void AssetPropertiesWindow::ShowError(const QString& detail) {
    App()->MessageBox(this, App()->kErrorMessage(), false, detail, QStringLiteral("OK"), QString(),
                      QString(), QStringLiteral("Caution"));
}

// Returns before the save is done; the outcome comes to the reply handler below. A failure before
// sending calls `then` with false at once, inside this call. A call made while a save is running
// returns without calling `then`.
void AssetPropertiesWindow::UpdateProps(std::function<void(bool saved)> then) {
    class App* app = App();
    const auto fail = [&](const QString& detail) {
        ShowError(detail);
        if (then)
            then(false);
    };
    if (mSaving)
        return;
    // Starts from the whole record, so its other members are sent along with the edits. Asset
    // itself stays as it was until the server has answered, which keeps it intact after a failed
    // save.
    QJsonObject edited = Asset;
    edited.insert(QStringLiteral("label"), mLabel->text());
    edited.insert(QStringLiteral("description"), mDesc->toPlainText());
    edited.insert(QStringLiteral("tags"), AssetManager::SplitTags(mTags->text()));
    if (app->Endpoint != EndPoint) {
        // The same id names an unrelated asset on the other server.
        fail(App::Translate(app->kErrorAssetOtherServer(), EndPoint));
        return;
    }
    app->InitAPI();
    // This shared copy keeps the client alive for the worker even if the application replaces its
    // own.
    const std::shared_ptr<DataApiClient> client = app->DataAPI.get();
    if (!client) {
        fail(QString());
        return;
    }
    // While saving, the editable fields and OK are off. Afterwards Apply comes back only if there
    // are still unsaved edits.
    const auto setSaving = [this](bool saving) {
        mSaving = saving;
        for (QWidget* control : std::initializer_list<QWidget*>{mLabel, mDesc, mTags, mOK})
            control->setEnabled(!saving);
        mApply->setEnabled(!saving && Changed);
        mProgress->setVisible(saving);
    };
    setSaving(true);
    const qint32 id = MTWire::IdText(Asset.value(QStringLiteral("id"))).toInt();
    // Copied here so that the worker uses plain values and does not touch the window.
    const int blog = BlogID;
    OffThreadCall::RunAlongside(
        this,
        [client, blog, id, edited] {
            return client->UpdateAsset(blog, id, edited, QString(), QString(), false, true,
                                       QString(), false);
        },
        [this, setSaving, then](const std::optional<QJsonObject>& reply) {
            setSaving(false);
            // Both flags are read and cleared before the result is judged, so a failed save leaves
            // no close or quit pending for a later one. LayoutControls below then gives the
            // progress bar its full width again.
            const bool closeNow = std::exchange(mCloseWhenSaved, false);
            const bool quitNow = std::exchange(mQuitWhenSaved, false);
            mSavingNote->hide();
            LayoutControls();
            // A reply without an id counts as a failure. Changed is still true then, so setSaving
            // has turned Apply back on and the user can try again.
            if (!reply || !reply->contains(QStringLiteral("id"))) {
                ShowError(reply ? Lists::ErrorMessage(*reply) : QString());
                if (then)
                    then(false);
                return;
            }
            Asset = *reply;
            Changed = false;
            // Needed although setSaving ran before: at that point Changed was still true, and
            // Apply had been switched on.
            mApply->setEnabled(false);
            AssetManagerWindow* manager = AssetManagerWindow::Instance();
            manager->ImagesInfo.insert(MTWire::IdText(Asset.value(QStringLiteral("id"))), Asset);
            manager->RequestReload(false, true, true); // the search shown stays
            if (then)
                then(true);
            // `then` may have closed the window already, as the callback from closeEvent does; the
            // visibility test avoids a second close.
            if (closeNow && isVisible())
                CloseAndQuitIfAsked(quitNow);
        });
}

// Called after a successful save, when mSaving and Changed are both false, so closeEvent lets the
// close through without a question.
void AssetPropertiesWindow::CloseAndQuitIfAsked(bool quit) {
    close();
    // The quit runs from the event loop with the application as its context, so it still happens
    // after this window has been deleted.
    if (class App* app = App(); quit && app)
        QTimer::singleShot(0, app, Guarded([app] { app->_FileQuit_Action(); }));
}

void AssetPropertiesWindow::closeEvent(QCloseEvent* event) {
    // A save under way ends first: its reply belongs to this window, and the
    // server may have taken it already. The window says so and closes then.
    if (mSaving) {
        // Refusing the close keeps the window alive for the reply.
        event->ignore();
        if (!mCloseWhenSaved) {
            mCloseWhenSaved = true;
            mSavingNote->show();
            LayoutControls();
        }
        // Once one of the waiting closes came from a quit, a later plain close does not cancel
        // that.
        mQuitWhenSaved = mQuitWhenSaved || App()->Quitting;
        return;
    }
    if (Changed) {
        class App* app = App();
        // Cancel, or a box dismissed with no answer, keeps the window open. Action saves first,
        // and the remaining answer drops the edits and goes on closing.
        const MsgBoxButton answer = app->MessageBoxButton(
            this, app->kDialogLostPrefs(), true, QString(), app->kButtonSaveEntry(),
            QStringLiteral("Cancel"), app->kButtonRemove(), QStringLiteral("Caution"));
        if (answer == MsgBoxButton::Cancel || answer == MsgBoxButton::None) {
            event->ignore();
            return;
        }
        if (answer == MsgBoxButton::Action) {
            // Kept open while it saves; it closes once the server has the
            // edits (a failed save has said why and keeps them), and a quit
            // that asked goes on then.
            event->ignore();
            // Taken now, because the application's flag may have changed by the time the reply
            // comes.
            const bool quitting = app->Quitting;
            UpdateProps([this, quitting](bool saved) {
                if (saved)
                    CloseAndQuitIfAsked(quitting);
            });
            return;
        }
    }
    // Reached only when the close goes ahead, so a refused close leaves the menu item in place.
    if (mMenuItem) {
        if (MenuItem* parent = mMenuItem->ParentItem())
            parent->Remove(mMenuItem.data());
    }
    QWidget::closeEvent(event);
}

void AssetPropertiesWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event comes for losing the focus as well; only gaining it makes this the application's
    // current window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        App()->CurrentWindowID = App::WindowHandle(this);
        App()->ActiveWindow = this;
    }
}
