#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;
class QWebEngineView;

// The floating web preview of a published entry: a tool window with a dark
// look, its web view made when it first shows a page. Only http and https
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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QuickLookWindow();
    void ShowShareMenu();

    QLabel* mURLLabel = nullptr;
    QLineEdit* mDummyField = nullptr;
    QProgressBar* mWheel = nullptr;
    QWebEngineView* mView = nullptr;
    QTimer* mPosTimer = nullptr;
};
