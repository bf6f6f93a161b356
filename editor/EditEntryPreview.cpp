#include "editor/EditEntry.h"

#include "app/App.h"
#include "editor/EditEntryWidgets.h"
#include "editor/PreviewRender.h"
#include "editor/PreviewWindow.h"
#include "editor/ServerPreview.h"
#include "editor/Share.h"
#include "editor/SourceColouring.h"
#include "platform/GuardedWebPage.h"
#include "platform/OffThreadCall.h"
#include "texts/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

// The live preview of an editor (its viewer, its five timers and the render
// itself), the switch to the coloured HTML source, and the server's
// preview with its sheet.

namespace {

// Puts `after` into the read-only area that holds `before`, replacing only
// the part between what the two share at their start and their end: a
// render's source differs from the last by a few lines, and setting 280 KB
// anew takes the window's thread longer than a frame. The whole text is set
// where the area holds something else.
void ReplaceText(QPlainTextEdit* area, const QString& before, const QString& after) {
    QTextDocument* document = area->document();
    if (before.isEmpty() || document->characterCount() - 1 != before.size()) {
        area->setPlainText(after);
        return;
    }
    const PreviewRender::SharedEnds shared = PreviewRender::Shared(before, after);
    qsizetype start = shared.Start;
    qsizetype end = shared.End;
    // Never between the halves of a surrogate pair.
    if (start > 0 && before.at(start - 1).isHighSurrogate())
        --start;
    if (end > 0 && before.at(before.size() - end).isLowSurrogate())
        --end;
    if (start == before.size() && start == after.size())
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(int(start));
    cursor.setPosition(int(before.size() - end), QTextCursor::KeepAnchor);
    cursor.insertText(after.mid(start, after.size() - end - start));
    cursor.endEditBlock();
}

bool IsWord(const QString& value, const char* word) {
    return value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

void Arm(QTimer* timer) {
    timer->setSingleShot(true);
    timer->start();
}

void Arm(QTimer* timer, qint64 ms) {
    timer->setSingleShot(true);
    timer->start(int(std::clamp<qint64>(ms, 1, 1000)));
}

// How long a render's page may take to go into the viewer's page (its
// script's answer) before the next render stops waiting for it. Nothing the
// page still fetches counts: a page is in place once its document is parsed.
constexpr qint64 kShowingLimitMs = 5000;

bool SamePage(const QUrl& a, const QUrl& b) {
    return a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

// The viewer's page, which tells when its document is parsed: a page's load
// ends only once its last picture, style sheet, script and frame has come or
// failed, and a picture on a host that never answers would hold every render
// back until then.
class PreviewPage : public GuardedWebPage {
public:
    PreviewPage(QObject* parent, const QString& folder, std::function<void(const QUrl&)> parsed)
        : GuardedWebPage(parent, folder), mParsed(std::move(parsed)) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        if (message.startsWith(PreviewRender::ParsedMessage())) {
            mParsed(QUrl(message.mid(PreviewRender::ParsedMessage().size())));
            return;
        }
        GuardedWebPage::javaScriptConsoleMessage(level, message, line, source);
    }

private:
    std::function<void(const QUrl&)> mParsed;
};

// Loads a render's page into a viewer: the one page that viewer accepts.
void ShowPage(QWebEngineView* viewer, const QString& folder, const QString& address) {
    auto* page = static_cast<GuardedWebPage*>(viewer->page());
    page->SetLocalFolder(folder);
    page->Show(QUrl(address));
}

// The preview button's picture, tinted the toolbar's dark grey.
QPixmap PreviewPicture() {
    QPixmap picture = PreviewIcon();
    if (picture.isNull())
        return picture;
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), picture.size()), QColor(0x33, 0x33, 0x33));
    painter.end();
    return picture;
}

// The sign-in passwords the administration script took after it refused the
// stored one, for this run only: never written, never shown.
QHash<QString, QString>& SignInPasswords() {
    static QHash<QString, QString> passwords;
    return passwords;
}

} // namespace

// ---- Seams of the server preview ----

namespace PreviewSeams {
std::optional<QString> AskSignInPassword(QWidget* parent, const QString& username) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(AppTexts::kPreview());
    dialog.setLabelText(
        QString(AppTexts::kPreviewAskPassword()).replace(QStringLiteral("[_1]"), username));
    dialog.setTextEchoMode(QLineEdit::Password);
    // The explanation is long: it wraps at a reading width instead of making
    // the dialog as wide as the whole sentence.
    if (auto* label = dialog.findChild<QLabel*>())
        label->setWordWrap(true);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::function<std::optional<QString>(QWidget* parent, const QString& username)>& PasswordAsker() {
    static std::function<std::optional<QString>(QWidget*, const QString&)> ask = AskSignInPassword;
    return ask;
}
std::function<void(PreviewWindow* sheet)>& SheetShower() {
    static std::function<void(PreviewWindow*)> show = [](PreviewWindow* sheet) { sheet->exec(); };
    return show;
}
} // namespace PreviewSeams

// ---- Controls ----

void EditEntry::ConnectPreviewControls() {
    for (QTimer* timer : {mPVTimer, mOffPVTimer, mRetryTimer, mReloadTimer, mTextChecker})
        timer->setSingleShot(true);
    connect(mPVTimer, &QTimer::timeout, this, &EditEntry::PVTimer_Action);
    connect(mOffPVTimer, &QTimer::timeout, this, &EditEntry::OffPVTimer_Action);
    connect(mRetryTimer, &QTimer::timeout, this, &EditEntry::RetryTimer_Action);
    connect(mReloadTimer, &QTimer::timeout, this, &EditEntry::ReloadTimer_Action);
    connect(mTextChecker, &QTimer::timeout, this, &EditEntry::TextChecker_Action);

    mHTMLViewButton->SetHelpTag(0, AppTexts::kHelpHTMLView());
    connect(mHTMLViewButton, &EditorSegments::Action, this, &EditEntry::HTMLViewButton_Action);
    mViewButton->SetHelpTag(0, AppTexts::kHelpViewPage());
    mShareOffButton->SetHelpTag(0, AppTexts::kShareItems());
    mPreViewButton->SetIcon(0, GetIcon(PreviewPicture()));
    mPreViewButton->SetHelpTag(0, AppTexts::kPreview());
    connect(mPreViewButton, &EditorSegments::Action, this,
            [this](int) { BuildEntryPreview(false); });

    mColourer = new SourceColouring::Colourer(mHTMLArea);
}

void EditEntry::SetUpViewer(QWebEngineView* view) {
    // The pages are made from the entry's text and run its scripts: they stay
    // on the preview page and load only what an ordinary page of the blog
    // would, and the preview folder's files.
    const QPointer<EditEntry> self(this);
    view->setPage(new PreviewPage(view, TemporaryFolder, [self](const QUrl& address) {
        // The page that loads is in place once parsed; what it fetches comes
        // in the background.
        if (self && !self->mViewerGoing && self->mPageLoading &&
            SamePage(address, QUrl(self->mLoadingURL)))
            self->PageLoadEnded(true);
    }));
    // A long entry shows its first screen without waiting for the rest.
    const auto addScript = [view](const char* name, const QString& source) {
        QWebEngineScript script;
        script.setName(QString::fromLatin1(name));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(source);
        view->page()->scripts().insert(script);
    };
    addScript("lazy-drawing", PreviewRender::LazyDrawingScript());
    addScript("parsed", PreviewRender::ParsedScript());
    connect(view, &QWebEngineView::loadStarted, this, &EditEntry::HTMLViewerArea_DocumentBegin);
    connect(view->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                if (mViewerGoing || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    return;
                // The end of a load whose page went in place when it was
                // parsed, if it ever ends.
                if (!mPageLoading && SamePage(info.url(), QUrl(mLoadingURL)))
                    return;
                // A load that a later one replaced ends as well, unfinished;
                // so does a navigation the page began and the guard refused.
                if (mPageLoading && info.status() != QWebEngineLoadingInfo::LoadSucceededStatus &&
                    !SamePage(info.url(), QUrl(mLoadingURL))) {
                    AskWhetherPageLoaded(mLoadingURL);
                    return;
                }
                PageLoadEnded(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
            });
}

void EditEntry::PageLoadEnded(bool loaded) {
    mPageLoading = false;
    mPageLoaded = loaded;
    if (!mPendingPage.isNull()) {
        // A render's page came while this one loaded: it goes in now, or
        // loads when this load failed.
        if (mPageLoaded)
            ReplaceShownPage();
        else
            LoadPage(PreviewRender::PageAddress(
                QDir(TemporaryFolder).filePath(QStringLiteral("entry.html")), ++mPreviewSerial,
                mPendingAnchored));
        return;
    }
    HTMLViewerArea_DocumentComplete();
}

void EditEntry::AskWhetherPageLoaded(const QString& address) {
    const QPointer<EditEntry> self(this);
    const auto loading = [self, address] {
        return self && !self->mViewerGoing && self->mPageLoading && self->mLoadingURL == address;
    };
    HTMLViewerArea()->page()->runJavaScript(
        QStringLiteral("[document.readyState, location.href]"),
        [self, address, loading](const QVariant& answer) {
            if (!loading())
                return; // the load's own end came, or another page loads
            const QVariantList state = answer.toList();
            const bool ours = SamePage(QUrl(state.value(1).toString()), QUrl(address));
            if (ours && state.value(0).toString() != QLatin1String("loading")) {
                self->PageLoadEnded(true);
                return;
            }
            QTimer::singleShot(200, self, [self, address, loading] {
                if (loading())
                    self->AskWhetherPageLoaded(address);
            });
        });
}

void EditEntry::LoadPage(const QString& address) {
    mShownFolder = TemporaryFolder;
    mShownHeader = HTMLHeader;
    mShownFooter = HTMLFooter;
    mPendingPage = QString();
    mPageLoaded = false;
    mPageLoading = true;
    mLoadingURL = address;
    ShowPage(HTMLViewerArea(), TemporaryFolder, address);
}

void EditEntry::ReplaceShownPage() {
    const QString page = mPendingPage;
    mPendingPage = QString();
    HTMLViewerArea_DocumentBegin();
    const QPointer<EditEntry> self(this);
    const bool inBody = mShownHeader == HTMLHeader && mShownFooter == HTMLFooter;
    mShownHeader = HTMLHeader;
    mShownFooter = HTMLFooter;
    const bool anchored = mPendingAnchored;
    const QString before = mViewerPage;
    mViewerPage = page;
    // The whole page to compare in the page, where only the changed
    // elements cannot be told here.
    const auto replaceAll = [self, page, anchored, inBody] {
        if (!self || self->mViewerGoing)
            return;
        self->HTMLViewerArea()->page()->runJavaScript(
            PreviewRender::ReplaceScript(page, anchored, inBody), [self](const QVariant& done) {
                if (!self)
                    return;
                if (!done.toBool())
                    self->mPageLoaded = false; // the next render loads the page
                self->HTMLViewerArea_DocumentComplete();
            });
    };
    // The worker compared the page with the one shown when it began; with
    // another one shown since, the pages are compared here.
    PreviewRender::Patch patch;
    if (inBody)
        patch =
            mPendingChangeFrom == before ? mPendingChange : PreviewRender::Difference(before, page);
    mPendingChange = PreviewRender::Patch();
    mPendingChangeFrom = QString();
    if (!patch.OK) {
        replaceAll();
        return;
    }
    HTMLViewerArea()->page()->runJavaScript(PreviewRender::PatchScript(patch, anchored),
                                            [self, replaceAll](const QVariant& done) {
                                                if (!self || self->mViewerGoing)
                                                    return;
                                                if (!done.toBool()) {
                                                    replaceAll();
                                                    return;
                                                }
                                                self->HTMLViewerArea_DocumentComplete();
                                            });
}

void EditEntry::ShowWriteFailure(const QString& error) {
    const QString page = PreviewRender::ErrorPage(error);
    if (mShownPage == page)
        return;
    mShownPage = page;
    mViewerPage = page;
    mPendingPage = QString();
    mPageLoaded = false;
    HTMLViewerArea()->page()->runJavaScript(PreviewRender::ReplaceScript(page, false, false));
}

QString EditEntry::NewTemporaryFolder() {
    class App* app = App();
    if (!app)
        return QString();
    try {
        const QString folder = app->GetTemporaryItem(true);
        QDir().mkpath(folder);
        return folder;
    } catch (const SettingsStore::SettingsError& error) {
        ShowWriteFailure(
            App::Translate(error.IsFolder ? app->kErrorMakingFolder() : app->kErrorWritingFile(),
                           QDir::toNativeSeparators(error.Path)) +
            QLatin1Char('\n') + App::WriteFailureReason(error));
        // Said after the render's turn: a box opened here would run the
        // event loop inside it.
        QTimer::singleShot(0, app, [app, error] { app->ReportWriteFailure(nullptr, error, true); });
        return QString();
    }
}

// ---- The render ----

QString EditEntry::SetPreview() {
    // The title follows the text also when the render waits: a render runs
    // on its worker for a while, and a document loaded meanwhile shows its
    // own title at once.
    if (IsWord(EditField, "BodyArea"))
        setWindowTitle(PreviewRender::WindowTitle(mBodyArea->toPlainText(), BlogName) +
                       QStringLiteral("[*]"));
    if (RendersHeld)
        return QString();
    // A render on the worker blocks the next also when the focus cleared
    // InPreview: two would write the same files.
    if (InPreview || mRenderRunning) {
        Arm(mRetryTimer, mRenderMs / 2 + 1);
        return QString();
    }
    if (IsOpend && mRenderClock.isValid()) {
        if (mShowing && mPageLoaded && mRenderClock.elapsed() < kShowingLimitMs) {
            // The last render's page is going into the viewer: the next
            // starts when it shows (the timer only in case it never does).
            mRenderWhenShown = true;
            Arm(mRetryTimer, kShowingLimitMs - mRenderClock.elapsed());
            return QString();
        }
        // As long again as the last render took, counted from when its page
        // was shown.
        const qint64 rest = mShowing || !mShownClock.isValid()
                                ? 0
                                : std::min<qint64>(mRenderMs, 1000) - mShownClock.elapsed();
        if (rest > 0) {
            Arm(mRetryTimer, rest);
            return QString();
        }
    }
    mShowing = false;
    mRenderWhenShown = false;
    LastPreviewTime = App::GetEpoc();
    mRenderClock.start();
    InPreview = true;
    return RenderPreview(false);
}

QString EditEntry::RenderPreview(bool restarted) {
    class App* app = App();
    QPlainTextEdit* area = TextAreaInFocus ? TextAreaInFocus.data() : mBodyArea;
    if (TemporaryFolder.isEmpty() && app)
        TemporaryFolder = NewTemporaryFolder();
    if (TemporaryFolder.isEmpty()) {
        InPreview = false;
        return QString();
    }
    if (!QDir(TemporaryFolder).exists())
        QDir().mkpath(TemporaryFolder);
    if (!QDir(TemporaryFolder).exists()) {
        // The folder cannot be made again: a new one, once.
        if (restarted || !app) {
            InPreview = false;
            return QString();
        }
        TemporaryFolder = NewTemporaryFolder();
        if (TemporaryFolder.isEmpty()) {
            InPreview = false;
            return QString();
        }
        // Starts over as a new render would, in the same second.
        LastPreviewTime = App::GetEpoc();
        return RenderPreview(true);
    }

    const QString text = area->toPlainText();
    const bool sourceView = !mHTMLArea->isHidden();
    PreviewRender::Anchored anchored{text, false, QString()};
    if (!IsWord(ViewerMode, "HTML") && IsOpend)
        anchored = PreviewRender::InsertAnchor(text, area->textCursor().selectionStart());

    PreviewRender::Job job;
    job.Folder = TemporaryFolder;
    job.Markdown = anchored.Text;
    job.AnchorText = anchored.AnchorText;
    job.SourceView = sourceView;
    job.Header = HTMLHeader;
    job.Footer = HTMLFooter;
    if (!sourceView)
        job.Shown = mViewerPage;
    if (app && app->EntryPoints.MarkdownToHTML)
        job.Convert = app->EntryPoints.MarkdownToHTML;

    const QString address = sourceView
                                ? QString()
                                : PreviewRender::PageAddress(
                                      QDir(TemporaryFolder).filePath(QStringLiteral("entry.html")),
                                      ++mPreviewSerial, anchored.Inserted);
    mRenderRunning = true;
    auto* watcher = new QFutureWatcher<PreviewRender::Outcome>(this);
    connect(watcher, &QFutureWatcher<PreviewRender::Outcome>::finished, this,
            [this, watcher, address, sourceView, text, shown = job.Shown] {
                watcher->deleteLater();
                mRenderRunning = false;
                const PreviewRender::Outcome out = watcher->result();
                InPreview = false;
                if (sourceView == mHTMLArea->isHidden()) {
                    // The view was switched while this render ran: the
                    // switch's own render was refused, so it runs now.
                    emit PreviewRendered(QString());
                    LastPreviewTime = 0;
                    SetPreview();
                    return;
                }
                if (sourceView) {
                    QPlainTextEdit* edited = TextAreaInFocus ? TextAreaInFocus.data() : mBodyArea;
                    const QString source = out.Converted ? out.HTML : out.Error;
                    ReplaceText(mHTMLArea, mSourceText, source);
                    mSourceText = source;
                    QScrollBar* bar = mHTMLArea->verticalScrollBar();
                    const QTextCursor caret = edited->textCursor();
                    if (caret.selectionStart() >= edited->document()->characterCount() - 1)
                        bar->setValue(bar->maximum());
                    else
                        bar->setValue(int(edited->verticalScrollBar()->value() * 1.3));
                    mHTMLArea->update();
                    emit PreviewRendered(QString());
                    return;
                }
                if (!out.PageWritten) {
                    // The page could not be written (a full disk, a folder
                    // that cannot be written): the viewer says so in place of
                    // the last page, and the next render loads its page anew.
                    ShowWriteFailure(out.Error);
                    emit PreviewRendered(QString());
                    return;
                }
                mRenderedText = text;
                mShowing = true;
                LastURL = address;
                if (mShownFolder == TemporaryFolder && (mPageLoaded || mPageLoading) &&
                    PreviewRender::MostlyAlike(mShownPage, out.Page)) {
                    // The page stays; what changed in it is replaced, once it
                    // has loaded when it is still loading. (A page made anew
                    // loads: the web engine shows the top of a page it loads
                    // long before it has laid out all of it.)
                    mShownPage = out.Page;
                    mPendingPage = out.Page;
                    mPendingAnchored = address.contains(QLatin1Char('#'));
                    mPendingChange = out.Change;
                    mPendingChangeFrom = shown;
                    if (mPageLoaded)
                        ReplaceShownPage();
                } else {
                    LoadPage(address);
                    mShownPage = out.Page;
                    mViewerPage = out.Page;
                }
                Arm(mPVTimer);
                emit PreviewRendered(address);
            });
    watcher->setFuture(QtConcurrent::run(&PreviewRender::Run, job));
    return address;
}

QString EditEntry::getHTML() {
    class App* app = App();
    if (!app)
        return QString();
    if (TemporaryFolder.isEmpty())
        TemporaryFolder = NewTemporaryFolder();
    if (TemporaryFolder.isEmpty())
        return QString();
    if (!QDir(TemporaryFolder).exists())
        QDir().mkpath(TemporaryFolder);
    const QDir folder(TemporaryFolder);
    const QString markdown = folder.filePath(QStringLiteral("entry_tmp_0.md"));
    const QString html = folder.filePath(QStringLiteral("entry_tmp0.html"));
    QFile::remove(markdown);
    QFile::remove(html);
    // The summary's source: the body without its title line.
    const QString body = app->GetTitleBody(mBodyArea->toPlainText(), true).value(1);
    QString error;
    if (!PreviewRender::WriteFile(markdown, body, &error))
        return QString();
    const ConversionResult converted = app->MarkdownToHTML(ConversionSource::FromFile(markdown));
    QFile::remove(html);
    QFile::remove(markdown);
    return converted.OK ? converted.Text + QLatin1Char('\n') : QString();
}

QString EditEntry::BuildMTML(const QString& text, bool) const {
    return PreviewRender::BuildMTML(text, EntryJSON);
}

bool EditEntry::PreviewTextChanged() const {
    const QPlainTextEdit* area = TextAreaInFocus ? TextAreaInFocus.data() : mBodyArea;
    // While a render's page is on its way to the viewer, its text is the one
    // shown next: the same text again is no change. (A large page takes a
    // while to load, and a render of the same text beside it only slows it.)
    // Exact: a change of letter case alone is a change.
    return area->toPlainText() != (mShowing ? mRenderedText : LastPreviewText);
}

// ---- Viewers ----

void EditEntry::HTMLViewerArea_DocumentBegin() {
    Arm(mTextChecker);
}

void EditEntry::HTMLViewerArea_DocumentComplete() {
    // The text this page was made from: what was typed while it converted
    // and loaded is still to be shown, and the timers see it as a change.
    LastPreviewText = mRenderedText;
    if (!mShowing)
        return;
    mShowing = false;
    mRenderMs = mRenderClock.elapsed();
    mShownClock.start();
    emit PreviewShown();
    // For the start-up measurement (bench/startup/preview-startup.sh).
    static const bool report = qEnvironmentVariableIntValue("VORN_REPORT_FIRST_PREVIEW") == 1;
    static bool reported = false;
    if (report && !reported) {
        reported = true;
        std::fputs("first-preview\n", stdout);
        std::fflush(stdout);
    }
    // A render waited for this page: it starts now, or as long again as this
    // one took once the window is open.
    if (mRenderWhenShown)
        Arm(mRetryTimer, IsOpend ? std::min<qint64>(mRenderMs, 1000) : 0);
}

// ---- Timers ----

void EditEntry::PVTimer_Action() {
    HTMLViewerArea()->setVisible(true);
    Arm(mOffPVTimer);
}

void EditEntry::OffPVTimer_Action() {
    QWebEngineView* viewer = HTMLViewerArea();
    // The focus goes back to the edited area when the viewer took it, not
    // when the user has gone on to another field.
    QWidget* focus = QApplication::focusWidget();
    const bool inViewer = focus && (focus == viewer || viewer->isAncestorOf(focus));
    if (focus && !inViewer)
        return;
    if (IsWord(EditField, "BodyArea"))
        mBodyArea->setFocus(Qt::OtherFocusReason);
    else
        mMoreArea->setFocus(Qt::OtherFocusReason);
}

void EditEntry::RetryTimer_Action() {
    try {
        if (InPreview) {
            Arm(mRetryTimer);
            return;
        }
        if (PreviewTextChanged() || mRenderWhenShown)
            SetPreview();
    } catch (...) {
    }
}

void EditEntry::ReloadTimer_Action() {
    try {
        if (!InReload) {
            // A key that changed nothing came after the change: wait for the next.
            Arm(mReloadTimer, 100);
            return;
        }
        if (!PreviewTextChanged())
            return;
        SetPreview();
    } catch (...) {
    }
}

void EditEntry::TextChecker_Action() {
    try {
        if (PreviewTextChanged())
            SetPreview();
    } catch (...) {
    }
}

// ---- Source view ----

void EditEntry::HTMLViewButton_Action(int) {
    // The click has toggled the segment already.
    if (IsWord(ViewerMode, "HTML") && mHTMLViewButton->Selected(0))
        mHTMLViewButton->SetSelected(0, false);
    if (mHTMLViewButton->Selected(0)) {
        ViewerMode = QStringLiteral("HTML");
        mHTMLArea->show();
        SetPreview();
        mHTMLArea->update();
    } else {
        ViewerMode = QStringLiteral("WebKit");
        mHTMLArea->hide();
        SetPreview();
    }
    SetWindowProp();
}

bool EditEntry::_MarkdownChangeViewer_Action() {
    if (IsWord(ViewerMode, "HTML")) {
        mHTMLViewButton->SetSelected(0, false);
        ViewerMode = QStringLiteral("WebKit");
        mHTMLArea->hide();
    } else {
        ViewerMode = QStringLiteral("HTML");
        mHTMLViewButton->SetSelected(0, true);
        mHTMLArea->show();
        SetPreview();
        mHTMLArea->update();
    }
    SetWindowProp();
    return true;
}

// ---- Server preview ----

bool EditEntry::_FilePreview_Action() {
    BuildEntryPreview(false);
    return true;
}

bool EditEntry::_FilePreviewInBrowser_Action() {
    BuildEntryPreview(true);
    return true;
}

void EditEntry::BuildEntryPreview(bool inBrowser) {
    class App* app = App();
    if (mPreviewPending) {
        QApplication::beep(); // one preview at a time
        return;
    }
    mDeployProgressWheel->setVisible(true);
    mDeployProgressWheel->repaint();

    // The administration script and the account of the settings saved last,
    // not of those the editor opened with: a script named later serves the
    // editors already open.
    ServerPreview::Account account;
    if (app) {
        account.AdminCGI = app->AdminCGI;
        account.Username = app->Username;
        // Only a sign-in password goes to the administration script: the
        // stored one where it is of that kind, else the one given in this
        // session.
        account.Password = ServerPreview::StoredSignInPassword(app->APIVersion, app->Password);
    }
    const QString memoryKey = account.AdminCGI + QLatin1Char('\n') + account.Username;
    if (SignInPasswords().contains(memoryKey))
        account.Password = SignInPasswords().value(memoryKey);

    ServerPreview::Entry entry;
    entry.BodyText = mBodyArea->toPlainText();
    entry.MoreText = mMoreArea->toPlainText();
    entry.Object = EntryJSON;
    entry.DateText = mYMDField->text();
    entry.TimeText = mHMSField->text();
    entry.BlogID = BlogID;
    entry.OGImageCF = OGImageCF;
    entry.OGImageID = OGImageID;
    entry.OGImageURL = OGImageURL;

    // The posts go off the window's thread; the question for the password
    // between them comes back to it, and the worker waits for its answer.
    ServerPreview::Steps steps;
    steps.Post = ServerPreview::PostForm;
    QPointer<EditEntry> self(this);
    steps.AskPassword = [self](const QString& username) -> std::optional<QString> {
        std::optional<QString> answer;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, &username, &answer] {
                if (!self)
                    return;
                self->mDeployProgressWheel->setVisible(false);
                answer = PreviewSeams::PasswordAsker()(self, username);
                if (self)
                    self->mDeployProgressWheel->setVisible(true);
            },
            Qt::BlockingQueuedConnection);
        return answer;
    };
    // The editor takes keys and clicks meanwhile (the preview shows the text
    // it was started with); its receiver holds no input.
    mPreviewPending = true;
    auto* receiver = new QObject(this);
    OffThreadCall::Run(
        receiver, [entry, account, steps] { return ServerPreview::Request(entry, account, steps); },
        [this, receiver, inBrowser, memoryKey](const ServerPreview::Outcome& outcome) {
            receiver->deleteLater();
            mPreviewPending = false;
            ShowServerPreview(outcome, inBrowser, memoryKey);
        });
}

void EditEntry::ShowServerPreview(const ServerPreview::Outcome& outcome, bool inBrowser,
                                  const QString& memoryKey) {
    class App* app = App();
    mDeployProgressWheel->setVisible(false);
    if (!outcome.AcceptedPassword.isEmpty())
        SignInPasswords().insert(memoryKey, outcome.AcceptedPassword);
    if (outcome.Cancelled)
        return;

    const QUrl address(outcome.Address);
    if (outcome.Address.isEmpty() || !Share::Openable(address)) {
        if (app)
            app->MessageBox(this, AppTexts::kErrorMessage(), false,
                            outcome.Error.isEmpty() ? outcome.Address : outcome.Error,
                            QStringLiteral("OK"), QString(), QString(), QStringLiteral("Caution"));
        return;
    }
    const bool alt = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    if (alt || inBrowser) {
        if (app)
            app->OpenURL(this, address); // says so when no browser opens it
        return;
    }
    auto* sheet = new PreviewWindow(this);
    sheet->resize(width(), height());
    sheet->Load(address);
    raise();
    activateWindow();
    PreviewSeams::SheetShower()(sheet);
}
