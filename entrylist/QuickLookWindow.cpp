#include "entrylist/QuickLookWindow.h"

#include "app/App.h"
#include "entrylist/EntryListModel.h"
#include "entrylist/EntryListWindow.h"
#include "platform/GuardedWebPage.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {
QPointer<QuickLookWindow> gPreview;
}

QuickLookWindow* QuickLookWindow::Existing() {
    return gPreview.data();
}

QuickLookWindow* QuickLookWindow::Instance() {
    if (!gPreview)
        gPreview = new QuickLookWindow();
    return gPreview.data();
}

QuickLookWindow::QuickLookWindow() : QWidget(nullptr, Qt::Tool) {
    class App* app = App();
    setWindowTitle(app->kMenuQuickLook());
    resize(800, 600);
    setMinimumSize(320, 240);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(64, 64, 64));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    setPalette(dark);
    setAutoFillBackground(true);

    app->SetWindowRole(this, WindowRole::Other);
    // The window itself takes the keys: Space and Escape close it, as they
    // close the asset preview, wherever the focus is in it.
    setFocusPolicy(Qt::StrongFocus);
    mURLLabel = new QLabel(this);
    // The address comes from the server: shown as text, never as markup.
    mURLLabel->setTextFormat(Qt::PlainText);
    mURLLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* share = new QPushButton(app->kButtonShare(), this);
    auto* browser = new QPushButton(app->kBUttonOpenWith(), this);
    for (QPushButton* button : {share, browser})
        button->setFocusPolicy(Qt::NoFocus);
    auto* top = new QHBoxLayout();
    top->addWidget(mURLLabel, 1);
    top->addWidget(share);
    top->addWidget(browser);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addStretch(1);
    mWheel = new QProgressBar(this);
    mWheel->setRange(0, 0);
    mWheel->setFixedSize(64, 12);
    mWheel->setTextVisible(false);
    mWheel->hide();
    app->BuildMenuBar(this);
    app->AddMenuHandler(this, QStringLiteral("FileClose"), [this] {
        close();
        return true;
    });
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Escape)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }

    connect(browser, &QPushButton::clicked, this, [this] {
        if (EntryList::IsWebAddress(CurrentURL))
            App()->OpenURL(this, QUrl(CurrentURL));
        close();
    });
    connect(share, &QPushButton::clicked, this, &QuickLookWindow::ShowShareMenu);
    mPosTimer = new QTimer(this);
    mPosTimer->setSingleShot(true);
    mPosTimer->setInterval(50);
    connect(mPosTimer, &QTimer::timeout, this, &QuickLookWindow::SetPos);
}

bool QuickLookWindow::DoQL(const QString& url) {
    if (!EntryList::IsWebAddress(url)) {
        mWheel->hide();
        return false;
    }
    if (!mView) {
        // The web engine starts with the first preview.
        mView = new QWebEngineView(this);
        // A published page with its scripts: it stays on that page and reads
        // no local file.
        mView->setPage(new GuardedWebPage(mView));
        mView->setZoomFactor(0.8);
        auto* box = static_cast<QVBoxLayout*>(layout());
        // The stretch that held the place of the view goes; the layout does
        // not delete what it gives up.
        delete box->takeAt(1);
        box->addWidget(mView, 1);
        // A load that has no address yet is no error, nor the empty page a
        // page shown again passes through: the label keeps the address.
        const auto showAddress = [this] {
            const QUrl address = mView->url();
            if (!address.isEmpty() && address != QUrl(QStringLiteral("about:blank")))
                mURLLabel->setText(address.toString());
        };
        connect(mView, &QWebEngineView::loadStarted, this, [this, showAddress] {
            showAddress();
            mWheel->show();
            mWheel->raise();
        });
        connect(mView, &QWebEngineView::loadFinished, this, [this, showAddress](bool) {
            showAddress();
            mWheel->hide();
        });
    }
    mWheel->move((width() - mWheel->width()) / 2, (height() - mWheel->height()) / 2);
    mWheel->show();
    mWheel->raise();
    mView->setZoomFactor(0.8);
    static_cast<GuardedWebPage*>(mView->page())->Show(QUrl(url));
    setFocus();
    return true;
}

void QuickLookWindow::SetPos() {
    class App* app = App();
    app->QLTop = geometry().top();
    app->QLLeft = geometry().left();
    app->QLWidth = width();
    app->QLHeight = height();
    app->QLSetPos = true;
}

void QuickLookWindow::ShowShareMenu() {
    QMenu menu(this);
    FillShareMenu(menu);
    menu.exec(QCursor::pos());
}

void QuickLookWindow::FillShareMenu(QMenu& menu) {
    const QString url = CurrentURL;
    const QString title = CurrentTitle;
    menu.addAction(AppTexts::kShareCopyLink(), this,
                   [url] { QApplication::clipboard()->setText(url); });
    menu.addAction(AppTexts::kShareCopyTitleLink(), this, [url, title] {
        QApplication::clipboard()->setText(title + QLatin1Char('\n') + url);
    });
    menu.addAction(AppTexts::kShareMail(), this, [url, title] {
        QUrl mail(QStringLiteral("mailto:"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"),
                           QString::fromLatin1(QUrl::toPercentEncoding(title)));
        query.addQueryItem(QStringLiteral("body"),
                           QString::fromLatin1(QUrl::toPercentEncoding(url)));
        mail.setQuery(query);
        QDesktopServices::openUrl(mail);
    });
}

void QuickLookWindow::keyPressEvent(QKeyEvent* event) {
    // The keys reach the window itself also while it is not the active one
    // (its shortcuts act only in the active window).
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuickLookWindow::closeEvent(QCloseEvent* event) {
    if (EntryListWindow* list = EntryListWindow::Existing())
        list->QuickLookView = nullptr;
    QWidget::closeEvent(event);
}

void QuickLookWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isVisible())
        mPosTimer->start();
}

void QuickLookWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible())
        mPosTimer->start();
    mWheel->move((width() - mWheel->width()) / 2, (height() - mWheel->height()) / 2);
}
