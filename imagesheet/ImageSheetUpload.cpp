// The image insertion sheet's OK: the files prepared, uploaded to the
// editor's blog, the og:image recorded, the markup inserted and the
// completion reported; and the real steps the sheet takes.
#include "imagesheet/ImageSheet.h"

#include "app/App.h"
#include "imagesheet/ImageSheetEditor.h"
#include "platform/DesktopScripts.h"
#include "uploads/Resizer.h"
#include "uploads/UploadRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

using namespace ImageSheetRules;

namespace {

// Any other text, the empty one included, counts as false.
bool IsTrue(const QString& text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool Ticked(const QCheckBox* box) {
    // checkState is asked because isChecked is also true for a partly checked box.
    return box->checkState() == Qt::Checked;
}

// The pipeline's upload of one prepared file; none when no request could be
// made (an unreadable file) or the pipeline is missing.
void UploadThroughPipeline(QObject* receiver, const ImageSheetSteps::UploadCall& call,
                           std::function<void(const std::optional<QJsonObject>&)> done) {
    // The word class is needed because the function App hides the class of the same name.
    class App* app = App();
    if (!app || !app->EntryPoints.UploadFile) {
        // Queued, so that done runs after this function has returned, as with a real upload, and
        // is dropped if the receiver is destroyed first.
        QMetaObject::invokeMethod(
            receiver, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    UploadFileRequest request;
    request.File = call.File;
    request.UploadPath = call.Path;
    request.FileName = call.FileName;
    request.BlogID = QString::number(call.BlogID);
    request.Label = call.Label;
    // The result is folded into the three forms that ReportUploadFailure tells apart: the asset,
    // no value when there was no reply, or an object without "url" that may carry the error.
    app->EntryPoints.UploadFile(receiver, request, [done](const UploadFileResult& result) {
        if (result.Uploaded) {
            done(result.Asset);
            return;
        }
        if (result.Error.value(QStringLiteral("code")).toString() == QLatin1String("0")) {
            done(std::nullopt);
            return;
        }
        QJsonObject reply;
        // Without error details the reply stays an empty object, which is reported by a beep and
        // no message.
        if (!result.Error.isEmpty())
            reply.insert(QStringLiteral("error"), result.Error);
        done(reply);
    });
}

// What makes an upload the same as one made before: the file as it is on
// disk and everything sent with it.
QString UploadKey(const ImageSheetSteps::UploadCall& call) {
    // Size and modification time stand for the contents, so the file is not read; saving it again
    // normally gives another key.
    const QFileInfo info(call.File);
    // The null character keeps neighbouring fields apart: the path "a" with the name "bc" must not
    // equal "ab" with "c".
    return QStringList{info.absoluteFilePath(),
                       QString::number(info.size()),
                       QString::number(info.lastModified().toMSecsSinceEpoch()),
                       QString::number(call.BlogID),
                       call.Path,
                       call.FileName,
                       call.Label,
                       call.AutoRename ? QStringLiteral("1") : QStringLiteral("0"),
                       call.NormalizeOrientation ? QStringLiteral("1") : QStringLiteral("0")}
        .join(QChar(0));
}

QString Text(const QJsonValue& value) {
    // An id may come as a number or as text. Fixed notation without decimals keeps 12345678 from
    // turning into an exponent form. Values that are neither give an empty text.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0);
    return value.toString();
}

} // namespace

// The steps that need the application call App() when they run, so the table can be built before
// it exists.
ImageSheetSteps RealSteps() {
    ImageSheetSteps steps;
    steps.Upload = UploadThroughPipeline;
    steps.ChooseFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, AppTexts::kHelpBrowse());
    };
    steps.Capture = [](QWidget* window, std::function<void(const QString&)> done) {
        if (const class App* app = App())
            app->GetCapture(window, std::move(done));
    };
    steps.Reveal = [](const QString& path) { return RevealFile(path); };
    steps.Beep = [] { QApplication::beep(); };
    steps.RefreshAssetManager = [] {
        if (const class App* app = App(); app && app->EntryPoints.RefreshAssetManager)
            app->EntryPoints.RefreshAssetManager();
    };
    return steps;
}

void ImageSheet::SetBusy(bool busy) {
    mUploading = busy;
    // Direct children are enough, because a disabled widget disables what it contains.
    const QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (busy) {
        mEnabledBefore.clear();
        for (QWidget* control : controls) {
            // The progress bar has to stay live during the upload, and windows owned by the sheet
            // are left alone.
            if (control == mUploadProgressBar || control->isWindow())
                continue;
            // The state is noted before disabling, so that a control that was already off stays
            // off afterwards. A second busy call in a row would note everything as off; the
            // mUploading test in OKButton_Action prevents that.
            mEnabledBefore.append({control, control->isEnabled()});
            control->setEnabled(false);
        }
    } else {
        for (const auto& [control, enabled] : std::as_const(mEnabledBefore))
            if (control)
                control->setEnabled(enabled);
        mEnabledBefore.clear();
    }
    mUploadProgressBar->setVisible(busy);
    // Painted at once, not at the next turn of the event loop.
    if (busy)
        mUploadProgressBar->repaint();
}

// Reports a reply without "url"; true when the upload failed.
bool ImageSheet::ReportUploadFailure(const std::optional<QJsonObject>& reply,
                                     const QString& fileName) {
    // The presence of "url" alone marks success. A false return also guarantees that the reply has
    // a value, and OriginalSent and ThumbnailSent dereference it on that ground.
    if (reply && reply->contains(QStringLiteral("url")))
        return false;
    if (!reply) {
        ShowError(App::Translate(AppTexts::kErrorUploadNoReply(), fileName));
        return true;
    }
    const QJsonObject error = reply->value(QStringLiteral("error")).toObject();
    if (error.contains(QStringLiteral("code"))) {
        ShowError(Texts::WithoutStop(App::Translate(AppTexts::kErrorUploading(), fileName)) +
                  QLatin1String(" : ") + Text(error.value(QStringLiteral("code"))) +
                  QLatin1String(" : ") + Text(error.value(QStringLiteral("message"))));
    } else if (Steps().Beep) {
        Steps().Beep();
    }
    return true;
}

// The markup goes in at the start of the selection; the selected text stays
// after it.
void ImageSheet::Insert(QPlainTextEdit* area, const QString& markup) {
    // There may have been no focused text area at OK, or it may have been destroyed during the
    // upload.
    if (!area)
        return;
    QTextCursor cursor = area->textCursor();
    // Moving the position also drops the selection in this copy of the cursor; otherwise
    // insertText would replace the selected text. The copy is then set back on the area, which
    // leaves the caret behind the markup.
    cursor.setPosition(cursor.selectionStart());
    cursor.insertText(markup);
    area->setTextCursor(cursor);
}

// What one OK carries from the preparation through the uploads.
struct ImageSheet::Sending {
    UploadPlan Plan;
    QString Align;
    QString Alt;
    // Becomes null when the text area is destroyed while an upload runs.
    QPointer<QPlainTextEdit> Area;
    QString UploadFile;
    QString ThumbnailFile;
    // Used twice: for the first file, then with file, name and label replaced for the thumbnail.
    ImageSheetSteps::UploadCall Call;
    QString Key;
    QString OriginalURL;
    // Starts at 1 for the original, even when its earlier reply is reused, and grows when the
    // thumbnail is up.
    int Count = 1;
};

void ImageSheet::OKButton_Action() {
    class App* app = App();
    // mUploading turns away a second press while a run is going on.
    if (!app || mUploading || mUploadItem.isEmpty() || !mEditorWindow || !Parent)
        return;
    // Stopped so that the timer does not fire while the upload's file is being made.
    mLivePreviewTimer->stop();
    auto sending = std::make_shared<Sending>();
    // Fixed here for the whole run, so later steps follow the choices as they stood at OK.
    sending->Plan =
        PlanUpload(Ticked(mCreateThmbCheckBox), Ticked(mOGCB), mOGMenu->currentIndex() == 1,
                   Ticked(mOnlyOGCB), mOnlyOGCB->isVisible(), mSizeSlider->value());
    sending->Align = AlignmentWord(mInsertMenu->currentIndex());
    sending->Alt = mAltField->text();
    sending->Area = Parent->FocusedTextArea();

    // An editor of another server never uploads through the current client:
    // the image would land on that server's blog of the same id.
    const QString endpoint = Parent->EditorEndpoint();
    if (App::OtherServer(endpoint, app->Endpoint)) {
        ShowError(App::Translate(AppTexts::kErrorImageOtherServer(), endpoint));
        return;
    }
    app->InitAPI();
    if (!app->DataAPI) {
        ShowError(AppTexts::kErrorMessage());
        return;
    }
    QString problem;
    // The refusals up to here return before SetBusy, so they have nothing to unlock. After it,
    // each path has to end in EndSending or the sheet stays disabled.
    const auto request = PrepareRequest(&problem);
    if (!request) {
        ShowError(problem.isEmpty() ? AppTexts::kErrorMessage() : problem);
        return;
    }
    SetBusy(true);
    Queue(*request, false, false,
          [this, sending](const ImageSheetPrepare::Result& prepared, const QImage&) {
              RunGuarded([&] { SendPrepared(sending, prepared); });
          });
}

void ImageSheet::EndSending(bool closeSheet) {
    // The controls are restored first, so a sheet that stays open after a failure can be used
    // again.
    SetBusy(false);
    if (closeSheet)
        close();
}

void ImageSheet::SendPrepared(const std::shared_ptr<Sending>& sending,
                              const ImageSheetPrepare::Result& prepared) {
    class App* app = App();
    // Tested again because the editor may have been closed while the file was being prepared.
    if (!app || !mEditorWindow || !Parent) {
        EndSending(false);
        return;
    }
    if (!prepared.OK()) {
        const QString name = Ticked(mCreateThmbCheckBox) ? mtNameField->text() : mNameField->text();
        // Unlocked before the message is shown.
        EndSending(false);
        ShowError(App::Translate(AppTexts::kErrorImagePrepare(), name));
        return;
    }
    // With a thumbnail the loaded file goes up unscaled and the prepared file follows it; without
    // one the prepared file is the only upload.
    const bool beside = sending->Plan.ThumbnailBeside;
    sending->UploadFile = beside ? mUploadItem : prepared.File;
    sending->ThumbnailFile = beside ? prepared.File : QString();

    ImageSheetSteps::UploadCall& call = sending->Call;
    call.BlogID = Parent->SheetBlogID();
    call.Path = mPathField->text();
    call.AutoRename = IsTrue(app->autoRenameIfExists);
    call.NormalizeOrientation = IsTrue(app->normalizeOrientation);
    call.File = sending->UploadFile;
    call.FileName = mNameField->text();
    call.Label = mAltField->text();

    // The original already sent with everything unchanged is not sent again.
    sending->Key = UploadKey(call);
    // This happens when the original went up but its thumbnail failed: pressing OK again sends
    // only the thumbnail. A changed alt text changes the label and so the key, and the original is
    // sent anew.
    if (beside && mSentOriginal && mSentOriginal->Key == sending->Key) {
        OriginalSent(sending, mSentOriginal->Reply);
        return;
    }
    mSentOriginal.reset();
    Send(sending, &ImageSheet::OriginalSent);
}

void ImageSheet::Send(const std::shared_ptr<Sending>& sending, SentStep next) {
    // Without an upload step the next one runs at once with no reply, and so reports the failure.
    if (!Steps().Upload) {
        (this->*next)(sending, std::nullopt);
        return;
    }
    // The captured pointer keeps the run's data alive until the reply arrives.
    Steps().Upload(this, sending->Call,
                   [this, sending, next](const std::optional<QJsonObject>& reply) {
                       (this->*next)(sending, reply);
                   });
}

void ImageSheet::OriginalSent(const std::shared_ptr<Sending>& sending,
                              const std::optional<QJsonObject>& reply) {
    class App* app = App();
    if (!app || ReportUploadFailure(reply, sending->Call.FileName)) {
        EndSending(false);
        return;
    }
    const UploadPlan& plan = sending->Plan;
    // Remembered before the thumbnail is sent, so that it is there if that second upload fails.
    if (plan.ThumbnailBeside)
        mSentOriginal = SentOriginal{sending->Key, *reply};
    sending->OriginalURL = reply->value(QStringLiteral("url")).toString();
    // Parent is used only while the editor's window exists. The upload still counts without it;
    // just the og:image and the insertion are left out.
    const bool editorThere = !mEditorWindow.isNull();
    if (plan.OGOriginal && editorThere)
        Parent->SetOGImage(sending->OriginalURL, Text(reply->value(QStringLiteral("id"))));
    // Done after the upload, so the label sent keeps the field's empty text and only the markup
    // gets the file's name. The thumbnail's markup uses the same text.
    if (sending->Alt.isEmpty())
        sending->Alt = app->GetBasename(sending->Call.FileName);

    if (!plan.ThumbnailBeside) {
        const bool xhtml =
            app->EmptyElementSuffix.compare(QLatin1String("XHTML"), Qt::CaseInsensitive) == 0;
        const bool htmlFormat =
            app->TextFormat.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0;
        const QString uploadFile = sending->UploadFile;
        QString markup;
        // The img element takes its size from the two pixel fields. The other route passes a
        // function that measures the uploaded file if ImageTag calls it.
        if (Ticked(mAsHTMLCheckBox)) {
            markup = BuildImgHTML(sending->OriginalURL, sending->Alt,
                                  QString::number(FieldNumber(mWidthField->text())),
                                  QString::number(FieldNumber(mHeightField->text())),
                                  sending->Align, xhtml);
            app->ImageInsertAsHTML = true;
        } else {
            markup = UploadRules::ImageTag(sending->OriginalURL, sending->Alt,
                                           QFileInfo(uploadFile).fileName(), htmlFormat,
                                           [uploadFile] { return Resizer::ImageSize(uploadFile); });
            app->ImageInsertAsHTML = false;
        }
        // With "only as og:image" in force the image is uploaded and recorded, but the text stays
        // as it is.
        if (plan.Insert && editorThere)
            Insert(sending->Area, markup);
        if (app->IsListImageWindow && Steps().RefreshAssetManager)
            Steps().RefreshAssetManager();
        EndSending(true);
        return;
    }

    // Blog, path and the two flags stay as they were for the original.
    ImageSheetSteps::UploadCall& call = sending->Call;
    call.File = sending->ThumbnailFile;
    call.FileName = mtNameField->text();
    // The field is read, not Alt, which may hold the file's name by now; an empty field gives an
    // empty label.
    call.Label = mAltField->text().isEmpty()
                     ? QString()
                     : App::Translate(AppTexts::kThumbnailFileName(), mAltField->text());
    Send(sending, &ImageSheet::ThumbnailSent);
}

void ImageSheet::ThumbnailSent(const std::shared_ptr<Sending>& sending,
                               const std::optional<QJsonObject>& thumbnailReply) {
    class App* app = App();
    // On failure mSentOriginal is kept, which is what lets the next OK skip the original.
    if (!app || ReportUploadFailure(thumbnailReply, sending->Call.FileName)) {
        EndSending(false);
        return;
    }
    const UploadPlan& plan = sending->Plan;
    // Both files are up, so the remembered reply has done its work and a later OK sends the
    // original again.
    mSentOriginal.reset();
    ++sending->Count;
    const QString thumbnailURL = thumbnailReply->value(QStringLiteral("url")).toString();
    if (plan.OGThumbnail && !mEditorWindow.isNull())
        Parent->SetOGImage(thumbnailURL, Text(thumbnailReply->value(QStringLiteral("id"))));
    // The thumbnail served only as og:image, so the run ends here without touching the text.
    if (!plan.InsertThumbnail) {
        EndSending(true);
        return;
    }
    if (sending->Alt.isEmpty())
        sending->Alt = app->GetBasename(sending->Call.FileName);
    const bool xhtml =
        app->EmptyElementSuffix.compare(QLatin1String("XHTML"), Qt::CaseInsensitive) == 0;
    const bool htmlFormat =
        app->TextFormat.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0;
    const QString thumbnailFile = sending->ThumbnailFile;
    QString markup;
    // The picture shown is the thumbnail and the link leads to the original. As for a single
    // image, the choice between HTML and the other form is stored in the application.
    if (Ticked(mAsHTMLCheckBox)) {
        markup = LinkedElement(sending->OriginalURL,
                               BuildImgHTML(thumbnailURL, sending->Alt,
                                            QString::number(FieldNumber(mWidthField->text())),
                                            QString::number(FieldNumber(mHeightField->text())),
                                            sending->Align, xhtml));
        app->ImageInsertAsHTML = true;
    } else {
        const QString image = UploadRules::ImageTag(
            thumbnailURL, sending->Alt, QFileInfo(thumbnailFile).fileName(), htmlFormat,
            [thumbnailFile] { return Resizer::ImageSize(thumbnailFile); });
        markup = UploadRules::LinkTag(sending->OriginalURL, image, QString(), -1, htmlFormat,
                                      QString(), true);
        app->ImageInsertAsHTML = false;
    }
    if (plan.Insert && !mEditorWindow.isNull())
        Insert(sending->Area, markup);
    if (app->IsListImageWindow && Steps().RefreshAssetManager)
        Steps().RefreshAssetManager();
    // The sheet passes itself along, so this comes before EndSending closes it. The count is 2
    // here: the original and its thumbnail.
    app->ReportCompletion(
        this, AppTexts::kMessageComplete(),
        App::Translate(AppTexts::kMessageCompleteCount(), QString::number(sending->Count)));
    EndSending(true);
}
