#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>
#include <optional>

class QMenuBar;
class QPushButton;
class QWebEngineView;

// The sheet that shows the server's preview page over its editor: the page in
// a web view that fills it, and "OK" and "Print" at its bottom right. Ctrl+P
// prints too (not Ctrl+Shift+P), and the Edit menu's Cut, Copy, Paste, Clear
// and Select All act on the page while the sheet is in front.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* editor);

    QWebEngineView* PreviewHTMLViewer() const { return mViewer; }
    QPushButton* CloseButton() const { return mClose; }
    QPushButton* PrintButton() const { return mPrint; }

    void Load(const QUrl& address);
    void CloseButton_Action();
    void PrintButton_Action();

    // The print step, a seam for tests: default asks with the print dialog and
    // prints the page through the web view.
    static std::function<void(PreviewWindow* sheet)>& Printer();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Place();
    QMenuBar* mBar = nullptr;
    QWebEngineView* mViewer = nullptr;
    QPushButton* mClose = nullptr;
    QPushButton* mPrint = nullptr;
};

// The prompts of the server preview, as seams a test can answer.
namespace PreviewSeams {
// The desktop's question: a dialog with the explanation, wrapped, and a
// password field.
std::optional<QString> AskSignInPassword(QWidget* parent, const QString& username);
// Asks once for the sign-in password the administration script wants; none
// when the user cancels. Default: AskSignInPassword.
std::function<std::optional<QString>(QWidget* parent, const QString& username)>& PasswordAsker();
// Shows the sheet over its editor and returns when it has closed. Default: modal.
std::function<void(PreviewWindow* sheet)>& SheetShower();
} // namespace PreviewSeams
