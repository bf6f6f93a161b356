// The deploy of an entry editor, its close questions and its view and share
// commands. The decisions are the plain functions of Deploy.h, ClosePrompt.h
// and Share.h; this file reads the controls and shows the outcomes.

#include "app/App.h"
#include "dataapi/DataApiClient.h"
#include "dataapi/HttpExchange.h"
#include "dataapi/MTWire.h"
#include "editor/ClosePrompt.h"
#include "editor/Deploy.h"
#include "editor/DeployRecords.h"
#include "editor/EditEntry.h"
#include "editor/EditEntryWidgets.h"
#include "editor/EntryEditors.h"
#include "editor/Share.h"
#include "platform/UnansweredWrites.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <exception>
#include <utility>

namespace {

// Only the first "[_1]": a title that holds the mark stays as it is.
QString FillFirst(QString text, const QString& value) {
    const qsizetype at = text.indexOf(QLatin1String("[_1]"));
    if (at >= 0)
        text.replace(at, 4, value);
    return text;
}

QJsonObject WorkerError(const QString& message) {
    return QJsonObject{
        {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), QStringLiteral("500")},
                                              {QStringLiteral("message"), message}}}};
}

// A failure to open is said, naming the address.
void OpenInBrowser(QWidget* parent, const QString& address) {
    const QUrl url(address);
    if (Share::Openable(url))
        if (class App* app = App())
            app->OpenURL(parent, url);
}

} // namespace

void EditEntry::ConnectDeployControls() {
    mDeployClock.start();
    // Beside the busy wheel while a deploy can be cancelled; Escape does the same.
    mCancelDeployButton =
        new QPushButton(AppTexts::kButtonCancel(), mDeployProgressWheel->parentWidget());
    mCancelDeployButton->setObjectName(QStringLiteral("CancelDeployButton"));
    mCancelDeployButton->setFocusPolicy(Qt::NoFocus); // the caret stays in the text
    mCancelDeployButton->hide();
    connect(mCancelDeployButton, &QPushButton::clicked, this, [this] { CancelDeploy(); });
    mCancelDeployKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    mCancelDeployKey->setContext(Qt::WindowShortcut);
    mCancelDeployKey->setEnabled(false);
    connect(mCancelDeployKey, &QShortcut::activated, this, [this] { CancelDeploy(); });
    mSaveControls->SetHelpTag(0, AppTexts::kHelpSave());
    mSaveControls->SetHelpTag(1, AppTexts::kHelpDeploy());
    connect(mSaveControls, &EditorSegments::Action, this,
            [this](int index) { SaveControls_Action(index); });
    connect(mViewButton, &EditorSegments::Action, this, [this](int) {
        if (!EntryJSON.toObject().contains(QStringLiteral("permalink")))
            return;
        if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
            OpenInBrowser(this, Share::AdminScreen(EntryJSON, APISettings, BlogID));
        else
            OpenInBrowser(this, Share::PublishedPage(EntryJSON));
    });
    connect(mShareOffButton, &EditorSegments::Action, this, [this](int) {
        const QString link = Share::PublishedPage(EntryJSON);
        if (link.isEmpty())
            return;
        const QString title = EntryJSON.toObject().value(QStringLiteral("title")).toString();
        QMenu menu(this);
        QAction* copyLink = menu.addAction(AppTexts::kShareCopyLink());
        QAction* copyBoth = menu.addAction(AppTexts::kShareCopyTitleLink());
        QAction* mail = menu.addAction(AppTexts::kShareMail());
        QAction* chosen =
            menu.exec(mShareOffButton->mapToGlobal(QPoint(0, mShareOffButton->height())));
        if (chosen == copyLink)
            QGuiApplication::clipboard()->setText(Share::LinkText(link));
        else if (chosen == copyBoth)
            QGuiApplication::clipboard()->setText(Share::TitleAndLinkText(title, link));
        else if (chosen == mail && !QDesktopServices::openUrl(Share::MailTo(title, link))) {
            if (class App* app = App())
                app->MessageBox(this, AppTexts::kErrorMessage(), false, AppTexts::kShareNoMail(),
                                QStringLiteral("OK"), QString(), QString(),
                                QStringLiteral("Caution"));
        }
    });
}

void EditEntry::SaveControls_Action(int index) {
    if (index == 0)
        _FileSave_Action();
    else
        UpdateEntry();
}

bool EditEntry::_FileDeployEntry_Action() {
    UpdateEntry();
    return true;
}

void EditEntry::UpdateEntry() {
    class App* app = App();
    if (!app)
        return;
    if (!mDeployGate.TryStart()) {
        QApplication::beep(); // never two requests for one entry
        return;
    }
    const auto stop = [&](const QString& detail) {
        mDeployGate.Abandon();
        ShowBusy(false);
        if (!detail.isNull()) {
            QApplication::beep();
            app->MessageBox(this, AppTexts::kErrorMessage(), false, detail, QStringLiteral("OK"),
                            AppTexts::kButtonCancel(), QString(), QStringLiteral("Caution"));
        }
    };

    // An entry on another server than the one this editor's client reaches:
    // its id names another entry there. An editor whose settings are no
    // longer the current ones deploys with them, to their server.
    const EntryDocument::Link link = EntryEditors::SaveLink(*this);
    const QString clientEndpoint =
        EntryDocument::ValueText(APISettings.toObject().value(QStringLiteral("Endpoint")));
    if (Deploy::OtherEndpoint(link.EntryID, link.Endpoint, clientEndpoint)) {
        stop(FillFirst(AppTexts::kErrorDeployOtherServer(), link.Endpoint));
        return;
    }

    InitAPI();
    if (!DataAPI) {
        const QStringList missing = Deploy::MissingClientSettings(APISettings);
        stop(FillFirst(AppTexts::kErrorDeploySettings(), missing.join(QStringLiteral(", "))));
        return;
    }

    if (!MetadataSaved &&
        app->ShowMetadata.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) {
        ShowMetadata(true);
        if (!MetadataSaved) {
            stop(QString());
            QApplication::beep();
            return;
        }
        if (UpdateCanceled) {
            UpdateCanceled = false;
            stop(QString());
            return;
        }
    }

    // Empty fields: the server dates the entry. A date it cannot hold as
    // typed is never sent.
    // Fields the writer emptied of a date they held are asked about.
    const bool emptied =
        mYMDField->text().trimmed().isEmpty() && mHMSField->text().trimmed().isEmpty();
    if (emptied && mSelectedDate.isValid() && !DeployWithoutDate()) {
        stop(QString());
        return;
    }
    const bool undated = emptied;
    const auto date =
        undated ? std::optional<QDateTime>()
                : Deploy::DateFromFields(mYMDField->text(), mHMSField->text(), DateOffset());
    if (!undated && !date) {
        stop(DateRefusal());
        return;
    }
    // The fields mean the blog's clock: while it is not known, the worker
    // asks for it before the date goes (with the busy wheel and Cancel on).
    const bool learnClock = date && EntryEditors::BlogClockToLearn(*this);
    const bool dateTyped = mDateTyped;
    // A date typed without its separators shows as it is sent.
    if (date && (DateToYMD(*date) != mYMDField->text() || DateToHMS(*date) != mHMSField->text())) {
        ShowDateQuietly(*date);
        mDateTyped = dateTyped; // still the writer's
    }
    const bool machineClockChosen = mMachineClockChosen;
    mMachineClockChosen = false;

    const QStringList titleBody = app->GetTitleBody(mBodyArea->toPlainText(), true);
    Deploy::Pieces pieces;
    pieces.Title = titleBody.value(0);
    pieces.Body = titleBody.value(1);
    pieces.More = mMoreArea->toPlainText();
    if (app->DeployTextFormat.compare(QStringLiteral("HTML"), Qt::CaseInsensitive) == 0) {
        for (QString* text : {&pieces.Body, &pieces.More}) {
            const ConversionResult html = app->MarkdownToHTML(ConversionSource::FromText(*text));
            if (!html.OK) {
                stop(html.Error); // nothing sent: an empty body would replace the entry's
                return;
            }
            *text = html.Text;
        }
    }
    pieces.MarkdownFormat =
        app->DeployTextFormat.compare(QStringLiteral("Markdown"), Qt::CaseInsensitive) == 0;
    pieces.Date = date ? DataApiClient::DateToStr(*date) : QString();
    pieces.Status = EntryStatus;
    pieces.OGImageCF = OGImageCF;
    pieces.OGImageID = OGImageID;
    pieces.OGImageURL = OGImageURL;

    const QJsonObject entry =
        Deploy::BuildEntry(EntryJSON.isObject() ? EntryJSON.toObject() : QJsonObject(), pieces);
    if (EntryJSON.isObject())
        EntryJSON = entry;
    isExcerpt = !entry.value(QStringLiteral("excerpt")).toVariant().toString().isEmpty();
    // What is edited from here on is not in this request.
    mChangeCountSent = mChangeCount;
    ShowBusy(true);
    // The whole deploy (its checks and its send) has one deadline and one cancel.
    const auto cancel = std::make_shared<HttpCancel>();
    mDeployCancel = cancel;
    PlaceCancelDeployButton();
    mCancelDeployButton->show();
    mCancelDeployButton->raise();
    mCancelDeployKey->setEnabled(true);

    // The request holds what it was started with: later edits, a new client
    // or a closed window do not reach it.
    const std::shared_ptr<DataApiClient> client = DataAPI;
    mDeployServer = client->ScriptAddress();
    const int blogID = BlogID;
    const int entryID = EntryID;
    const QString firstNote = AppTexts::kRevisionComment();
    // Before an update: the server's version must not be newer than the one
    // this editor last had, nor unseen where the editor knows no version of
    // it, unless the user chose to overwrite it.
    const bool overwrite = std::exchange(mOverwriteNewer, false);
    const QString knownModified =
        EntryJSON.toObject().value(QStringLiteral("modifiedDate")).toString();
    // Before a create: one whose reply never came may have made the entry.
    const std::optional<Deploy::LostCreate> lost = entryID == 0 ? UnansweredCreates : std::nullopt;
    // Before an update: one whose reply never came changed the server itself.
    const std::optional<QJsonObject> ownUpdate = entryID != 0 ? mUnansweredUpdate : std::nullopt;
    // Creates are recorded on disk before they go, with the document they came from.
    const QString server = mDeployServer;
    const QString document = SavedFile;
    const auto send = [this, client, blogID, entryID, entry, firstNote, overwrite, knownModified,
                       lost, ownUpdate, cancel, learnClock, date, dateTyped, machineClockChosen,
                       server, document] {
        if (cancel->Cancelled()) { // cancelled while it waited to go
            mDeployGate.Abandon();
            return;
        }
        mHTTPThread->Body = [this, client, blogID, entryID, entry, firstNote, overwrite,
                             knownModified, lost, ownUpdate, cancel, learnClock, date, dateTyped,
                             machineClockChosen, server, document] {
            // One cancel for all of it; each request keeps its own times (a
            // look-up's, or the create's and update's while the server publishes).
            const HttpRequestScope request(HttpLimits::kPublishDeadlineMs, cancel);
            QJsonObject shipped = entry;
            if (learnClock) {
                const QJsonObject site = EntryEditors::AskBlogSite(*client, blogID);
                QMetaObject::invokeMethod(
                    this, [this, site] { EntryEditors::TakeBlogSite(*this, site); },
                    Qt::QueuedConnection);
                const std::optional<int> clock = MTWire::SiteClock(site);
                if (clock)
                    shipped.insert(
                        QStringLiteral("date"),
                        DataApiClient::DateToStr(Deploy::InBlogClock(*date, dateTyped, *clock)));
                // Cancelled meanwhile, or a typed date whose clock is not
                // known: nothing is sent, and never in another clock than the
                // writer meant unasked. A server that cannot be reached at
                // all is reported as the deploy's failure.
                const bool unknown = !clock && dateTyped && !machineClockChosen &&
                                     !site.contains(QLatin1String("id"));
                if (cancel->Cancelled() || (unknown && !Deploy::Unreachable(site))) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, site, cancel] {
                            BlogClockUnknown_Action(site, cancel->Cancelled());
                        },
                        Qt::QueuedConnection);
                    return;
                }
            }
            QJsonObject sent = shipped;
            const bool isNew = entryID == 0;
            Deploy::AddRevisionFields(&sent, isNew, firstNote);
            QJsonObject reply;
            QStringList earlierRecords;
            std::optional<UnansweredWrites::Record> ownRecord;
            try {
                if (!isNew && !overwrite) {
                    const QJsonObject current = client->GetEntry(blogID, entryID, true);
                    const Deploy::Replacing replacing =
                        Deploy::BeforeReplacing(knownModified, current, ownUpdate);
                    if (replacing == Deploy::Replacing::Unread) {
                        const QString detail = FillFirst(AppTexts::kErrorServerVersionUnreadDesc(),
                                                         Deploy::ErrorDetail(current, QString()));
                        QMetaObject::invokeMethod(
                            this,
                            [this, detail, cancel] {
                                NotDeployed_Action(detail, cancel->Cancelled());
                            },
                            Qt::QueuedConnection);
                        return;
                    }
                    if (replacing != Deploy::Replacing::Go) {
                        const bool versionKnown = replacing == Deploy::Replacing::AskNewer;
                        QMetaObject::invokeMethod(
                            this,
                            [this, current, versionKnown, cancel] {
                                ServerNewer_Action(current, versionKnown, cancel->Cancelled());
                            },
                            Qt::QueuedConnection);
                        return;
                    }
                }
                // Before a create: the earlier ones (this editor's, and those
                // recorded on disk by any editor or run) are looked for on
                // this server first, and it goes only once it is recorded.
                if (isNew) {
                    DeployRecords::CreateOutcome created =
                        DeployRecords::Create(*client, {lost, server, blogID, document}, &sent);
                    if (created.Stopped != DeployRecords::CreateOutcome::Step::Sent) {
                        QMetaObject::invokeMethod(
                            this,
                            [this, created, cancel] {
                                CreateStopped_Action(created, cancel->Cancelled());
                            },
                            Qt::QueuedConnection);
                        return;
                    }
                    reply = created.Reply;
                    earlierRecords = created.Records;
                    ownRecord = created.Record;
                } else {
                    reply = client->UpdateEntry(blogID, &sent, entryID);
                }
            } catch (const std::exception& error) {
                reply = WorkerError(QString::fromLocal8Bit(error.what()));
            } catch (...) {
                reply = WorkerError(QStringLiteral("Unknown"));
            }
            // Queued to the window, which waits for this thread before it goes.
            QMetaObject::invokeMethod(
                this,
                [this, reply, shipped, isNew, earlierRecords, ownRecord] {
                    mEarlierCreateRecords = earlierRecords;
                    mCreateRecord = ownRecord;
                    EntryUpdated_Action(reply, shipped, isNew);
                },
                Qt::QueuedConnection);
        };
        mSentAt = QDateTime::currentDateTimeUtc();
        mHTTPThread->start();
    };
    const qint64 wait = mDeployGate.WaitBeforeSend(mDeployClock.elapsed());
    if (wait > 0)
        QTimer::singleShot(wait, this, send);
    else
        send();
}

void EditEntry::EndDeployRun() {
    // The worker has returned; let it finish before another deploy may start it.
    mHTTPThread->wait();
    EndCancellable();
    ShowBusy(false);
    mDeployGate.Finished(mDeployClock.elapsed());
}

void EditEntry::EndCancellable() {
    mDeployCancel.reset();
    if (mCancelDeployButton)
        mCancelDeployButton->hide();
    if (mCancelDeployKey)
        mCancelDeployKey->setEnabled(false);
}

void EditEntry::CancelDeploy() {
    if (!mDeployCancel)
        return;
    // The worker ends at once and its reply says so; until it has, the gate
    // keeps another deploy from starting.
    mDeployCancel->Cancel();
    EndCancellable();
    ShowBusy(false);
}

void EditEntry::EntryUpdated_Action(const QJsonObject& reply, const QJsonObject& sent, bool isNew) {
    EndDeployRun();
    IsNewEntry = isNew;
    class App* app = App();
    if (!Deploy::Succeeded(reply)) {
        CloseAfterDeploy(false); // the close waits for a deploy that went through
        // A create that may have gone through all the same: the next deploy
        // looks for what it made (from the earliest such attempt on).
        if (isNew && Deploy::OutcomeUnknown(reply))
            UnansweredCreates = Deploy::AddLostCreate(
                UnansweredCreates, sent.value(QStringLiteral("title")).toString(), mSentAt);
        // Its record on disk stays as long as the entry may exist; a refusal
        // of the server's made nothing.
        if (isNew && mCreateRecord && !Deploy::OutcomeUnknown(reply))
            UnansweredWrites::Remove(mCreateRecord->Id);
        mCreateRecord.reset();
        mEarlierCreateRecords.clear();
        // An update that may have: its text on the server is no one else's change.
        if (!isNew && Deploy::OutcomeUnknown(reply))
            mUnansweredUpdate = sent;
        if (Deploy::WasCancelled(reply))
            return; // the user's own choice: nothing to report
        QString title = sent.value(QStringLiteral("title")).toString();
        if (title.isEmpty())
            title = AppTexts::kUntitled();
        // An answer that never came: the server may have done it all the same.
        const bool mayHave = DeployRecords::MayHaveArrived(reply);
        QString message = FillFirst(mayHave ? isNew ? AppTexts::kErrorCreateUnanswered()
                                                    : AppTexts::kErrorUpdateUnanswered()
                                            : AppTexts::kErrorNotDeployed(),
                                    title);
        message.replace(QLatin1String("[_2]"), mDeployServer);
        const QString detail =
            mayHave ? DeployRecords::UnansweredDetail(reply, AppTexts::kUnansweredLooksForEntry())
                    : Deploy::ErrorDetail(reply,
                                          FillFirst(AppTexts::kErrorConverting(),
                                                    windowTitle().remove(QStringLiteral("[*]"))));
        if (app)
            app->MessageBox(this, message, false, detail, QStringLiteral("OK"),
                            AppTexts::kButtonCancel(), QString(), QStringLiteral("Caution"));
        return;
    }
    IsOnline = true;
    UnansweredCreates.reset();
    mUnansweredUpdate.reset();
    // The answer is taken: this server was asked what the earlier creates
    // may have made, and it holds none of it.
    UnansweredWrites::Remove(mEarlierCreateRecords);
    mEarlierCreateRecords.clear();
    EntryID = *Deploy::EntryIdOf(reply);
    // The create's record now says what it made, until the document holds
    // it; one that cannot be written again stays as a create whose answer is
    // unknown, which the next deploy of it looks for all the same, and the
    // report says so.
    QString unmarked;
    if (std::optional<UnansweredWrites::Record> made = std::exchange(mCreateRecord, std::nullopt)) {
        unmarked = DeployRecords::MarkMade(*made, EntryID);
        mMadeRecord = made;
    }
    EntryEditors::TakeDeployedLink(*this);
    // The reply's date is in the blog's clock: the editor shows and sends the
    // entry's date in it from now on (the same moment, in its wall time).
    if (const std::optional<int> blog =
            Deploy::ClockOfServerDate(reply.value(QStringLiteral("date")).toString())) {
        mDateTyped = false; // the server holds the moment that was sent
        EntryEditors::RememberBlogOffset(*this, *blog);
        // An entry sent without a date has the server's now.
        if (!sent.contains(QStringLiteral("date")) && !mSelectedDate.isValid() &&
            mYMDField->text().isEmpty() && mHMSField->text().isEmpty())
            ShowDateQuietly(
                DataApiClient::StrToDate(reply.value(QStringLiteral("date")).toString()));
        if (mSelectedDate.isValid() && mSelectedDate.offsetFromUtc() != *blog) {
            const std::optional<QDateTime> shown =
                Deploy::DateFromFields(mYMDField->text(), mHMSField->text(), DateOffset());
            ShowDateQuietly(shown.value_or(mSelectedDate).toOffsetFromUtc(*blog));
        }
    }
    // The entry object may have changed meanwhile (the metadata sheet saved):
    // what the user changed since the request went out stays theirs.
    const QJsonObject base = EntryJSON.isObject() ? EntryJSON.toObject() : sent;
    EntryJSON = Deploy::TakeReply(base, sent, reply, isExcerpt);
    const QJsonValue replyTitle = reply.value(QStringLiteral("title"));
    const QString title = replyTitle.isString() ? replyTitle.toString()
                                                : sent.value(QStringLiteral("title")).toString();
    SyncOnline = true;
    // Only what was sent is deployed; an edit made while the request ran is
    // still to deploy, so the close questions ask about it.
    SaveChangesOnline = mChangeCount != mChangeCountSent;
    // The entry document on disk now lacks what the server gave the entry
    // (its id above all): it is older than the editor until it is saved.
    if (EntryDocument::IsEntryDocumentName(SavedFile))
        SaveChanges = true;
    ShowModifiedMark();
    if (app) {
        QString text = FillFirst(AppTexts::kMessageBodyCompleteDeploy(), title);
        // The editor keeps its og:image for a server that has the field.
        if (Deploy::OGImageNotKept(sent, reply, OGImageCF))
            text += QLatin1Char('\n') + FillFirst(AppTexts::kOGImageNotKept(), OGImageCF);
        if (!unmarked.isEmpty())
            text += QLatin1Char('\n') + unmarked;
        app->ReportCompletion(this, AppTexts::kMessageCompleteDeploy(), text, true,
                              !unmarked.isEmpty());
        if (app->EntryPoints.RefreshEntryList)
            app->EntryPoints.RefreshEntryList(isNew);
    }
    CloseAfterDeploy(true);
}

void EditEntry::HoldCloseForDeploy(bool answeredSave) {
    IsClosing = true;
    CloseSaveAnswered = answeredSave;
    if (class App* app = App(); app && app->Quitting)
        app->QuitHeldByDeploy = true;
}

void EditEntry::CloseAfterDeploy(bool deployed) {
    if (!IsClosing)
        return;
    IsClosing = false;
    const bool answeredSave = std::exchange(CloseSaveAnswered, false);
    class App* app = App();
    const bool quit = app && app->QuitHeldByDeploy;
    if (app)
        app->QuitHeldByDeploy = false;
    if (!deployed)
        return; // the deploy's own message says why; the quit is off
    // The writer's Save covered the document: what the deploy gave the
    // entry goes into it unasked (a failed write leaves it to the question).
    if (answeredSave && ClosePrompt::SaveAfterDeploy(CloseState()))
        SaveFile(false);
    // Asks what is still due (a change made meanwhile, the document); the
    // answer may keep the window, and with it the quit, open.
    if (!close() || !quit || !app)
        return;
    QPointer<class App> going(app);
    QTimer::singleShot(0, app, [going] {
        if (going)
            going->_FileQuit_Action();
    });
}

void EditEntry::ServerNewer_Action(const QJsonObject& serverEntry, bool versionKnown,
                                   bool cancelled) {
    EndDeployRun();
    if (cancelled) {
        CloseAfterDeploy(false);
        return;
    }
    class App* app = App();
    if (!app) {
        CloseAfterDeploy(false);
        return;
    }
    QString name = app->GetTitleBody(mBodyArea->toPlainText(), false).value(0);
    if (name.isEmpty())
        name = AppTexts::kUntitled();
    const QDateTime changed =
        DataApiClient::StrToDate(serverEntry.value(QStringLiteral("modifiedDate")).toString());
    const QString message =
        versionKnown ? AppTexts::kMessageServerNewer() : AppTexts::kMessageVersionUnknown();
    const QString detail =
        versionKnown ? AppTexts::kMessageServerNewerDesc() : AppTexts::kMessageVersionUnknownDesc();
    const MsgBoxButton pressed = app->MessageBoxButton(
        this, FillFirst(message, name), true, FillFirst(detail, DateWithZone(changed)),
        AppTexts::kButtonOverwrite(), AppTexts::kButtonCancel(),
        AppTexts::kButtonOpenServerVersion(), QStringLiteral("Caution"));
    if (pressed == MsgBoxButton::Action) {
        mOverwriteNewer = true;
        UpdateEntry(); // the close, if it asked for this deploy, still waits for it
        return;
    }
    CloseAfterDeploy(false);
    if (pressed == MsgBoxButton::Alternate && app->EntryPoints.OpenEntryReply)
        app->EntryPoints.OpenEntryReply(this, serverEntry);
}

void EditEntry::BlogClockUnknown_Action(const QJsonObject& site, bool cancelled) {
    EndDeployRun();
    class App* app = App();
    if (!app || cancelled) {
        CloseAfterDeploy(false);
        return;
    }
    QString detail = FillFirst(AppTexts::kMessageBlogClockUnknownDesc(),
                               Deploy::ErrorDetail(site, QStringLiteral("Unknown")));
    detail.replace(
        QLatin1String("[_2]"),
        DateWithZone(Deploy::DateFromFields(mYMDField->text(), mHMSField->text(), DateOffset())
                         .value_or(mSelectedDate)));
    const MsgBoxButton pressed =
        app->MessageBoxButton(this, AppTexts::kMessageBlogClockUnknown(), true, detail,
                              AppTexts::kButtonDeployInMachineZone(), AppTexts::kButtonCancel(),
                              QString(), QStringLiteral("Caution"));
    if (pressed != MsgBoxButton::Action) {
        CloseAfterDeploy(false);
        return;
    }
    mMachineClockChosen = true; // this deploy only
    UpdateEntry();
}

void EditEntry::CreateFound_Action(const QList<QJsonObject>& entries, const QList<int>& made,
                                   bool cancelled) {
    EndDeployRun();
    class App* app = App();
    if (!app || cancelled || entries.isEmpty()) {
        CloseAfterDeploy(false);
        return;
    }
    const QJsonObject found = entries.first(); // the newest
    const auto when = [this](const QJsonObject& entry) {
        const QDateTime created =
            DataApiClient::StrToDate(entry.value(QStringLiteral("createdDate")).toString());
        return DateWithZone(created);
    };
    // An entry whose create was answered is known, and said as made.
    const auto known = [&made](const QJsonObject& entry) {
        const std::optional<int> id = Deploy::EntryIdOf(entry);
        return id && made.contains(*id);
    };
    const QString title = found.value(QStringLiteral("title")).toString();
    QString message = FillFirst(AppTexts::kMessageCreateFound(), title);
    QString detail = FillFirst(known(found) ? AppTexts::kMessageMadeFoundDesc()
                                            : AppTexts::kMessageCreateFoundDesc(),
                               when(found));
    detail.replace(QLatin1String("[_2]"), found.value(QStringLiteral("id")).toVariant().toString());
    if (entries.size() > 1) {
        // Each lost create may have made one: every one is named.
        message = FillFirst(AppTexts::kMessageCreatesFound(), QString::number(entries.size()));
        message.replace(QLatin1String("[_2]"), title);
        QStringList lines;
        for (const QJsonObject& entry : entries) {
            QString line = FillFirst(AppTexts::kMessageCreatesFoundLine(), when(entry));
            line.replace(QLatin1String("[_2]"),
                         entry.value(QStringLiteral("id")).toVariant().toString());
            const QString link = entry.value(QStringLiteral("permalink")).toString();
            if (!link.isEmpty())
                line += QLatin1Char(' ') + link;
            lines.append(line);
        }
        detail = (std::any_of(entries.cbegin(), entries.cend(), known)
                      ? AppTexts::kMessageMadesFoundDesc()
                      : AppTexts::kMessageCreatesFoundDesc()) +
                 QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    }
    const MsgBoxButton pressed = app->MessageBoxButton(
        this, message, true, detail, AppTexts::kButtonUpdateFound(), AppTexts::kButtonCancel(),
        AppTexts::kButtonCreateAnother(), QStringLiteral("Caution"));
    if (pressed == MsgBoxButton::Cancel || pressed == MsgBoxButton::None) {
        CloseAfterDeploy(false); // asked again at the next deploy
        return;
    }
    UnansweredCreates.reset();
    UnansweredWrites::Remove(mEarlierCreateRecords); // answered: they are found
    mEarlierCreateRecords.clear();
    if (pressed == MsgBoxButton::Action) {
        // That entry is this editor's: the deploy updates it.
        EntryID = Deploy::EntryIdOf(found).value_or(0);
        QJsonObject entry = EntryJSON.isObject() ? EntryJSON.toObject() : QJsonObject();
        EntryJSON = Deploy::TakeReply(entry, found, isExcerpt);
        IsOnline = true;
        SyncOnline = true;
        SaveChangesOnline = true;
    }
    UpdateEntry();
}

void EditEntry::CreateStopped_Action(const DeployRecords::CreateOutcome& outcome, bool cancelled) {
    if (outcome.Stopped == DeployRecords::CreateOutcome::Step::Found) {
        mEarlierCreateRecords = outcome.Records;
        CreateFound_Action(outcome.Found, outcome.Made, cancelled);
        return;
    }
    NotDeployed_Action(DeployRecords::NotSentDetail(outcome), cancelled);
}

void EditEntry::NotDeployed_Action(const QString& detail, bool cancelled) {
    EndDeployRun();
    CloseAfterDeploy(false);
    class App* app = App();
    if (!app || cancelled)
        return;
    QString title = app->GetTitleBody(mBodyArea->toPlainText(), false).value(0);
    if (title.isEmpty())
        title = AppTexts::kUntitled();
    QString message = FillFirst(AppTexts::kErrorNotDeployed(), title);
    message.replace(QLatin1String("[_2]"), mDeployServer);
    QApplication::beep();
    app->MessageBox(this, message, false, detail, QStringLiteral("OK"), AppTexts::kButtonCancel(),
                    QString(), QStringLiteral("Caution"));
}

void EditEntry::SettleMadeRecord(bool entryDocument) {
    if (mMadeRecord && DeployRecords::SaveHoldsMade(*mMadeRecord, entryDocument, EntryID)) {
        UnansweredWrites::Remove(mMadeRecord->Id);
        mMadeRecord.reset();
    }
}

bool EditEntry::Event_CancelClose() {
    class App* app = App();
    const bool quitting = app && app->Quitting;
    if (DeployPending() && !quitting) {
        // The reply of the running deploy is still to come: the close goes
        // on once it is handled.
        HoldCloseForDeploy();
        ShowClosingNote();
        return true;
    }
    if (!app)
        return false;
    show();
    raise();
    QString name = app->GetTitleBody(mBodyArea->toPlainText(), false).value(0);
    if (name.isEmpty())
        name = AppTexts::kUntitled();

    ClosePrompt::Steps steps;
    steps.Ask = [&](ClosePrompt::Question question) {
        QString message =
            question == ClosePrompt::Question::Server        ? AppTexts::kMessageSaveChangesToMT()
            : question == ClosePrompt::Question::FileChanges ? AppTexts::kMessageSaveChanges()
            : question == ClosePrompt::Question::Both        ? AppTexts::kMessageSaveChangesBoth()
                                                             : AppTexts::kMessageSaveNew();
        QString detail =
            question == ClosePrompt::Question::FileNew ? AppTexts::kMessageSaveNewDesc()
            : question == ClosePrompt::Question::Both  ? AppTexts::kMessageSaveChangesBothDesc()
                                                       : AppTexts::kMessageSaveChangesDesc();
        const QString answer =
            app->MessageBox(this, FillFirst(message, name), true, FillFirst(detail, name),
                            AppTexts::kButtonSaveEntry(), AppTexts::kButtonCancel(),
                            AppTexts::kButtonRemove(), QStringLiteral("Caution"));
        if (answer.compare(AppTexts::kButtonCancel(), Qt::CaseInsensitive) == 0)
            return ClosePrompt::Answer::Cancel;
        if (answer.compare(AppTexts::kButtonSaveEntry(), Qt::CaseInsensitive) == 0)
            return ClosePrompt::Answer::Save;
        return ClosePrompt::Answer::DontSave;
    };
    steps.Deploy = [this] { UpdateEntry(); };
    steps.Save = [this] { return SaveFile(false); };
    const ClosePrompt::Outcome outcome =
        ClosePrompt::Run(ClosePrompt::AtClose(CloseState(), DeployPending()), steps);
    if (outcome == ClosePrompt::Outcome::KeepOpenUntilDeployed)
        HoldCloseForDeploy(true);
    return outcome != ClosePrompt::Outcome::Close;
}

bool EditEntry::_FileViewPage_Action() {
    OpenInBrowser(this, Share::PublishedPage(EntryJSON));
    return true;
}

bool EditEntry::_FileEditEntry_Action() {
    OpenInBrowser(this, Share::AdminScreen(EntryJSON, APISettings, BlogID));
    return true;
}
