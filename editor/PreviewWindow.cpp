/*
 * Builds a window-modal dialog that shows a web page with OK and Print buttons below it. The
 * constructor creates the viewer and the buttons, adds a menu bar with its handlers when an
 * application object exists, and positions everything through Place, which each later resize runs
 * again. Load relies on the page object that the constructor puts into the viewer. Clicks, the
 * FileClose handler and Ctrl+P all end in the two action methods, and printing goes on from there
 * to the replaceable function held by Printer.
 */
#include "editor/PreviewWindow.h"

#include "app/App.h"
#include "platform/GuardedWebPage.h"
#include "texts/AppTexts.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The printer is on the heap because printing goes on after this function returns. Cancelling the
// dialog frees it here; after acceptance the printFinished handler does.
void PrintWithDialog(PreviewWindow* sheet) {
    auto* printer = new QPrinter(QPrinter::HighResolution);
    QPrintDialog dialog(printer, sheet);
    if (dialog.exec() != QDialog::Accepted) {
        delete printer;
        return;
    }
    QWebEngineView* view = sheet->PreviewHTMLViewer();
    // The printer must outlive the page's asynchronous printing.
    QObject::connect(
        view, &QWebEngineView::printFinished, view, [printer](bool) { delete printer; },
        Qt::SingleShotConnection);
    // Called after the connection is made, so the finish signal finds its handler. The handler is
    // single-shot, or the signal of a later print would delete this printer again.
    view->print(printer);
}

} // namespace

// Returns a reference to one static function shared by all sheets, so assigning to it replaces the
// print step everywhere. An empty function is allowed: PrintButton_Action then does nothing.
std::function<void(PreviewWindow* sheet)>& PreviewWindow::Printer() {
    static std::function<void(PreviewWindow*)> printer = PrintWithDialog;
    return printer;
}

PreviewWindow::PreviewWindow(QWidget* editor) : QDialog(editor) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(AppTexts::kPreview());
    setWindowModality(Qt::WindowModal);
    // Closing destroys the sheet and its child widgets, so it must be created with new and its
    // pointer must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(64, 64);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x7F, 0x7F, 0x7F));
    setPalette(palette);

    mViewer = new QWebEngineView(this);
    mViewer->setObjectName(QStringLiteral("PreviewHTMLViewer"));
    // The page comes from the server and runs its scripts: it stays on the
    // preview page and reads no local file.
    mViewer->setPage(new GuardedWebPage(mViewer));
    mClose = new QPushButton(QStringLiteral("OK"), this);
    mClose->setObjectName(QStringLiteral("CloseButton"));
    mClose->setDefault(true);
    mPrint = new QPushButton(AppTexts::kButtonPrint(), this);
    mPrint->setObjectName(QStringLiteral("PrintButton"));
    // With autoDefault off, Print does not become the default button when it gets the focus, and
    // OK keeps that role.
    for (QPushButton* button : {mClose, mPrint}) {
        button->setFlat(true);
        button->setAutoDefault(false);
    }
    connect(mClose, &QPushButton::clicked, this, &PreviewWindow::CloseButton_Action);
    connect(mPrint, &QPushButton::clicked, this, &PreviewWindow::PrintButton_Action);

    if (class App* app = App()) {
        mBar = app->BuildMenuBar(this);
        const struct {
            const char* Name;
            QWebEnginePage::WebAction Action;
        } commands[] = {{"EditCut", QWebEnginePage::Cut},
                        {"EditCopy", QWebEnginePage::Copy},
                        {"EditPaste", QWebEnginePage::Paste},
                        {"EditClear", QWebEnginePage::NoWebAction},
                        {"EditSelectAll", QWebEnginePage::SelectAll}};
        for (const auto& command : commands) {
            // The handler outlives the local commands array, so it captures a copy of the action.
            const QWebEnginePage::WebAction action = command.Action;
            app->AddMenuHandler(this, QString::fromLatin1(command.Name),
                                std::function<bool()>([this, action] {
                                    // NoWebAction marks Clear, which has no web action of its own;
                                    // a script deletes the selection instead.
                                    if (action == QWebEnginePage::NoWebAction)
                                        mViewer->page()->runJavaScript(
                                            QStringLiteral("document.execCommand('delete')"));
                                    else
                                        mViewer->triggerPageAction(action);
                                    return true;
                                }));
        }
        app->AddMenuHandler(this, QStringLiteral("FileClose"), std::function<bool()>([this] {
                                CloseButton_Action();
                                return true;
                            }));
    }
    resize(600, 400);
    // A hidden widget gets its resize event only when it is shown, so the first layout is done
    // here.
    Place();
}

void PreviewWindow::Load(const QUrl& address) {
    // The cast holds only while the viewer keeps the page set in the constructor; putting a page
    // of another class there would make it undefined behaviour.
    static_cast<GuardedWebPage*>(mViewer->page())->Show(address);
}

void PreviewWindow::CloseButton_Action() {
    accept();
}

void PreviewWindow::PrintButton_Action() {
    if (const auto& print = Printer())
        print(this);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    // Ctrl+P in lower case: with Shift held the key is another one.
    if ((event->modifiers() & Qt::ControlModifier) && !(event->modifiers() & Qt::ShiftModifier) &&
        event->key() == Qt::Key_P) {
        PrintButton_Action();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Place();
}

// The menu bar runs along the top; the web view fills all but the 20-pixel
// strip at the bottom, where the two buttons keep to the right edge.
void PreviewWindow::Place() {
    const int w = width();
    const int h = height();
    const int top = mBar ? mBar->sizeHint().height() : 0;
    if (mBar)
        mBar->setGeometry(0, 0, w, top);
    // At 600 by 400 with a 22-pixel bar the view is 358 high (400 - 20 - 22). The max keeps a low
    // window with a tall bar from giving a negative height.
    mViewer->setGeometry(0, top, w, std::max(0, h - 20 - top));
    // At width 600, OK spans 518 to 598 and Print 432 to 512, which leaves a 6-pixel gap between
    // them.
    mClose->setGeometry(w - 82, h - 16, 80, 18);
    mPrint->setGeometry(w - 168, h - 16, 80, 18);
}
