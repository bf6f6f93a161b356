#include "platform/GuardedWebPage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <utility>

// The page's requests, checked on the web engine's own thread.
class GuardedRequests : public QWebEngineUrlRequestInterceptor {
public:
    explicit GuardedRequests(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

    void SetFolder(const QString& folder) {
        QString canonical;
        if (!folder.isEmpty()) {
            canonical = QFileInfo(folder).canonicalFilePath();
            if (canonical.isEmpty())
                canonical = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        }
        QMutexLocker lock(&mMutex);
        mFolder = canonical;
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
            (scheme == QLatin1String("about") && url.path() == QLatin1String("blank")))
            return;
        if (scheme == QLatin1String("file") && InFolder(url.toLocalFile()))
            return;
        info.block(true);
    }

private:
    bool InFolder(const QString& path) {
        QString folder;
        {
            QMutexLocker lock(&mMutex);
            folder = mFolder;
        }
        if (folder.isEmpty() || path.isEmpty())
            return false;
        QFileInfo file(path);
        // A file that does not exist yet is judged by its clean path, a link
        // by what it points to.
        const QString real =
            file.exists() ? file.canonicalFilePath() : QDir::cleanPath(file.absoluteFilePath());
        return real.startsWith(folder + QLatin1Char('/'));
    }

    QMutex mMutex;
    QString mFolder;
};

namespace {

bool SamePage(const QUrl& a, const QUrl& b) {
    return a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

// The page a new window would have shown: it is never shown; the address it
// is sent to goes to the browser when the user's click asked for it.
class WindowCatcher : public QWebEnginePage {
public:
    explicit WindowCatcher(GuardedWebPage* opener)
        : QWebEnginePage(opener->profile(), opener), mOpener(opener) {
        // A window that never asks for an address goes as well.
        QTimer::singleShot(10000, this, &QObject::deleteLater);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override {
        if (!mDone) {
            mDone = true;
            if (type == NavigationTypeLinkClicked && mOpener)
                mOpener->OpenIfAsked(url);
            deleteLater();
        }
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    QPointer<GuardedWebPage> mOpener;
    bool mDone = false;
};

} // namespace

GuardedWebPage::GuardedWebPage(QObject* parent, const QString& localFolder)
    : QWebEnginePage(parent), mRequests(new GuardedRequests(this)) {
    mRequests->SetFolder(localFolder);
    setUrlRequestInterceptor(mRequests);
    QWebEngineSettings* s = settings();
    // The preview folder's own files (its pictures) load; the request check
    // keeps every other file out.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, !localFolder.isEmpty());
    // A page of the preview folder shows the blog's pictures as a page of the
    // blog would.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    // Once a document of the main frame begins, a redirect is that document's.
    AddDocumentScript();
    connect(this, &QWebEnginePage::urlChanged, this, [this] { mAwaitingAnswer = false; });
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            return;
        mAwaitingAnswer = false;
        // The empty page is in: the show it stood in for goes on.
        if (mShowAfterBlank.isValid() && info.url() == BlankPage()) {
            mAwaitingAnswer = true;
            load(std::exchange(mShowAfterBlank, QUrl()));
        }
    });
    // The user's clicks in the view, for links that ask for the browser.
    qApp->installEventFilter(this);
}

GuardedWebPage::~GuardedWebPage() = default;

void GuardedWebPage::AddDocumentScript() {
    // Runs in VORN's own world as each document of the main frame is made,
    // before the page's first script; its word is known to this page alone.
    // The empty document a new view starts with is not the one of a show.
    mDocumentBegan = QStringLiteral("vorn-document-") + QUuid::createUuid().toString(QUuid::Id128);
    QWebEngineScript script;
    script.setName(QStringLiteral("vorn-document-began"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral("if (location.href !== 'about:blank') console.info('%1');")
                             .arg(mDocumentBegan));
    scripts().insert(script);
}

void GuardedWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                              const QString& message, int line,
                                              const QString& source) {
    if (message == mDocumentBegan) {
        mAwaitingAnswer = false;
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

void GuardedWebPage::Show(const QUrl& address) {
    mAllowed = address;
    // The server may answer this request with redirects until the document
    // of this show begins, even at the address the view is on.
    mAwaitingAnswer = true;
    mShowAfterBlank = QUrl();
    // At the address the view is on, the new document would be told only by
    // VORN's script, whose word can come after the document's own first
    // script (an XML document runs that script as soon as it is made): the
    // show goes through an empty page first, so the new document changes the
    // address, which is told before any of its scripts runs.
    if (!address.isEmpty() && url() == address) {
        mShowAfterBlank = address;
        load(BlankPage());
        return;
    }
    load(address);
}

QUrl GuardedWebPage::BlankPage() {
    return QUrl(QStringLiteral("about:blank"));
}

void GuardedWebPage::SetLocalFolder(const QString& folder) {
    mRequests->SetFolder(folder);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, !folder.isEmpty());
}

bool GuardedWebPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* widget = static_cast<QWidget*>(watched);
        QWebEngineView* view = QWebEngineView::forPage(this);
        if (view && (widget == view || view->isAncestorOf(widget)))
            ReadClickedLink(widget->mapTo(view, static_cast<QMouseEvent*>(event)->position()));
    }
    return QWebEnginePage::eventFilter(watched, event);
}

void GuardedWebPage::ReadClickedLink(const QPointF& position) {
    mUserInput.start();
    const quint64 click = ++mClick;
    mReadingLink = true;
    mClicked.clear();
    mAsked.clear();
    // The element under the pointer, read in VORN's own script world: the
    // page's scripts share the document but not these functions.
    const qreal zoom = zoomFactor() > 0 ? zoomFactor() : 1.0;
    const QString script =
        QStringLiteral("(function (x, y) {"
                       " var e = document.elementFromPoint(x, y);"
                       " var a = e && e.closest ? e.closest('a[href], area[href]') : null;"
                       " if (!a) return '';"
                       " var h = a.href;"
                       " if (typeof h !== 'string')"
                       "   h = h && typeof h.baseVal === 'string' ?"
                       "       new URL(h.baseVal, document.baseURI).href : '';"
                       " return h; })(%1, %2)")
            .arg(position.x() / zoom)
            .arg(position.y() / zoom);
    runJavaScript(script, QWebEngineScript::ApplicationWorld,
                  [self = QPointer<GuardedWebPage>(this), click](const QVariant& link) {
                      if (!self || click != self->mClick)
                          return;
                      self->mReadingLink = false;
                      self->mClicked = QUrl(link.toString());
                      const QUrl asked = self->mAsked;
                      self->mAsked.clear();
                      if (!asked.isEmpty())
                          self->OpenIfAsked(asked);
                  });
}

void GuardedWebPage::OpenIfAsked(const QUrl& address) {
    if (!IsWebAddress(address) || !mUserInput.isValid() || mUserInput.elapsed() >= 2000)
        return;
    if (mReadingLink) {
        // The click's link is still being read: the answer decides.
        mAsked = address;
        return;
    }
    // Only the link under the pointer at the user's click: a script that
    // clicks another one after the user's click opens nothing.
    const bool onThatLink = !mClicked.isEmpty() && mClicked.toString(QUrl::FullyEncoded) ==
                                                       address.toString(QUrl::FullyEncoded);
    if (onThatLink) {
        mClicked.clear(); // one click, one page
        QDesktopServices::openUrl(address);
    }
}

bool GuardedWebPage::IsWebAddress(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool GuardedWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                             bool isMainFrame) {
    // The empty page a show at the same address goes through.
    if (isMainFrame && mShowAfterBlank.isValid() && url == BlankPage())
        return true;
    if (!isMainFrame) {
        // Frames inside the page: what its requests may reach (the request
        // check refuses the rest).
        const QString scheme = url.scheme().toLower();
        return IsWebAddress(url) || scheme == QLatin1String("about") ||
               scheme == QLatin1String("data") || scheme == QLatin1String("file");
    }
    if (type == NavigationTypeLinkClicked && !SamePage(url, mAllowed)) {
        OpenIfAsked(url);
        return false;
    }
    if (SamePage(url, mAllowed))
        return type != NavigationTypeFormSubmitted;
    // The server's answer to the page's own request, never a redirect that a
    // document started (a "refresh" meta element, location.replace()).
    return type == NavigationTypeRedirect && mAwaitingAnswer && IsWebAddress(url) &&
           IsWebAddress(mAllowed);
}

QWebEnginePage* GuardedWebPage::createWindow(WebWindowType) {
    return new WindowCatcher(this);
}
