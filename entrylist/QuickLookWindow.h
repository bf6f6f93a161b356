#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class QWebEngineView;

// The floating web preview of a published entry: a tool window with a dark
// look and the shared menu bar, its web view made when it first shows a page.
// Space, Escape and File > Close (Ctrl+W) close it, wherever its focus is. Only http and https
// addresses are loaded. Its frame is remembered in App's QL... fields for the
// run, 50 ms after a move or resize.
class QuickLookWindow : public QWidget {
    Q_OBJECT
public:
    static QuickLookWindow* Instance();
    static QuickLookWindow* Existing();

    QString CurrentURL;
    QString CurrentTitle;
    QLabel* URLLabel() const { return mURLLabel; }
    QProgressBar* QLProgressWheel() const { return mWheel; }
    QWebEngineView* WebView() const { return mView; }

    // Loads the address; false (and nothing loaded) when it is not http(s).
    bool DoQL(const QString& url);
    void SetPos();
    // The share button's menu: copy the link, copy the title and link, mail.
    void FillShareMenu(QMenu& menu);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QuickLookWindow();
    void ShowShareMenu();

    QLabel* mURLLabel = nullptr;
    QProgressBar* mWheel = nullptr;
    QWebEngineView* mView = nullptr;
    QTimer* mPosTimer = nullptr;
};
