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
//   own fragments, reloads and server redirects): an http or https link the
//   user clicked opens in the desktop's browser instead, and every other
//   navigation (a script's, a form's, any other scheme) is refused.
// - A new window (window.open, a link with a target) never opens: an http or
//   https link the user clicked goes to the browser, anything else nowhere.
// "The user clicked": a mouse button released or Return, Enter or Space
//   pressed in the page's view within the last two seconds, on the very link
//   that asks (the one under the pointer or in focus, as the page reports it
//   for the status line); a script's own click() on a link, also one made
//   just after a user's click elsewhere, opens nothing.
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
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    QUrl mAllowed;
    QElapsedTimer mUserInput;
    QUrl mHovered;              // the link under the pointer or in focus; empty: none
    QUrl mClicked;              // the link the user's last click or key was on
    GuardedRequests* mRequests; // a child: it outlives the page's engine side
};
