#pragma once

#include <QElapsedTimer>
#include <QUrl>
#include <QWebEnginePage>

class GuardedRequests;

// A web page for content VORN does not control (an entry's HTML with its
// scripts, the server's preview page, a published page): it stays on the page
// VORN gave it and reads nothing of the machine.
//
// - Its main frame loads only the address given to Show() (and that page's
//   own fragments and reloads, and the HTTP redirects that answer the
//   request of Show()): an http or https link the user clicked opens in the desktop's
//   browser instead, and every other navigation (a script's, a form's, a
//   "refresh" meta element's or a location.replace() even while the page
//   loads, any other scheme) is refused. A redirect counts as the answer to
//   the request of Show() only until the document of that show has begun to
//   load, whatever the view showed before (also the same address) and
//   whatever the document's type (HTML or XML): what comes after it is the
//   document's own doing. The start of each document is told by its change
//   of the view's address, which comes before any script of the page can
//   run: a show at the address the view is on goes through an empty page
//   first. A script of VORN's own world, which the page's scripts cannot
//   reach, tells it as well, though its word may come after the page's first
//   script.
// - A new window (window.open, a link with a target) never opens: an http or
//   https link the user clicked goes to the browser, anything else nowhere.
// "The user clicked": a left mouse button released in the page's view within
//   the last two seconds over the very link that asks, as read at that click
//   from the element under the pointer (in a script world of VORN's own,
//   which the page's scripts cannot change). Neither the link the page
//   reports for the status line (a script's focus() makes it report any
//   link) nor a key counts; a script's own click() on a link or its
//   window.open, also just after a user's click elsewhere, opens nothing.
// - Its requests (pictures, frames, scripts, styles) go to http, https,
//   data and blob addresses only, and to files below LocalFolder when one is
//   given (the preview folder); local files elsewhere and other schemes are
//   refused. Its scripts may not read file addresses at all.
// Scripts stay on: entries embed them.
class GuardedWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Pages that show the preview folder's files pass that folder; others an
    // empty text (no local file at all).
    explicit GuardedWebPage(QObject* parent, const QString& localFolder = QString());
    ~GuardedWebPage() override;

    // Loads the page: the one main-frame address this page accepts.
    void Show(const QUrl& address);
    QUrl Allowed() const { return mAllowed; }
    // The folder below which local files may load (empty: none); for a
    // preview whose folder was made again.
    void SetLocalFolder(const QString& folder);

    // Whether an address is one the browser may be given: http or https.
    static bool IsWebAddress(const QUrl& address);
    // Hands the address to the browser when it is a web address and the
    // user has just clicked or pressed a key in this page's view on that link.
    void OpenIfAsked(const QUrl& address);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    // Reads the link under the pointer at the user's click at `position` (in
    // the view's coordinates).
    void ReadClickedLink(const QPointF& position);
    // The script that tells when a document of the main frame begins.
    void AddDocumentScript();
    // The empty page a show at the address the view is on goes through.
    static QUrl BlankPage();

    QUrl mAllowed;
    // The request of Show() is under way: no document has begun since, so a
    // redirect answers that request.
    bool mAwaitingAnswer = false;
    // The address of a show that waits for the empty page to be in.
    QUrl mShowAfterBlank;
    // What VORN's script says when a document of the main frame begins.
    QString mDocumentBegan;
    QElapsedTimer mUserInput;   // since the user's last click in the view
    quint64 mClick = 0;         // that click's number
    bool mReadingLink = false;  // its link is still being read
    QUrl mClicked;              // the link under the pointer at that click; empty: none
    QUrl mAsked;                // a link that asked while the click's was being read
    GuardedRequests* mRequests; // a child: it outlives the page's engine side
};
