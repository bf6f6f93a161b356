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

bool IsTrue(const QString& text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool Ticked(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}

// The pipeline's upload of one prepared file; none when no request could be
// made (an unreadable file) or the pipeline is missing.
std::optional<QJsonObject> UploadThroughPipeline(const ImageSheetSteps::UploadCall& call) {
    class App* app = App();
    if (!app || !app->EntryPoints.UploadFile)
        return std::nullopt;
    UploadFileRequest request;
    request.File = call.File;
    request.UploadPath = call.Path;
    request.FileName = call.FileName;
    request.BlogID = QString::number(call.BlogID);
    request.Label = call.Label;
    const UploadFileResult result = app->EntryPoints.UploadFile(request);
    if (result.Uploaded)
        return result.Asset;
    if (result.Error.value(QStringLiteral("code")).toString() == QLatin1String("0"))
        return std::nullopt;
    QJsonObject reply;
    if (!result.Error.isEmpty())
        reply.insert(QStringLiteral("error"), result.Error);
    return reply;
}

// What makes an upload the same as one made before: the file as it is on
// disk and everything sent with it.
QString UploadKey(const ImageSheetSteps::UploadCall& call) {
    const QFileInfo info(call.File);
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
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0);
    return value.toString();
}

} // namespace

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
    const QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (busy) {
        mEnabledBefore.clear();
        for (QWidget* control : controls) {
            if (control == mUploadProgressBar || control->isWindow())
                continue;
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
    if (busy)
        mUploadProgressBar->repaint();
}

// Reports a reply without "url"; true when the upload failed.
bool ImageSheet::ReportUploadFailure(const std::optional<QJsonObject>& reply,
                                     const QString& fileName) {
    if (reply && reply->contains(QStringLiteral("url")))
        return false;
    if (!reply) {
        ShowError(App::Translate(AppTexts::kErrorUploadNoReply(), fileName));
        return true;
    }
    const QJsonObject error = reply->value(QStringLiteral("error")).toObject();
    if (error.contains(QStringLiteral("code"))) {
        ShowError(App::Translate(AppTexts::kErrorUploading(), fileName) + QLatin1String(" : ") +
                  Text(error.value(QStringLiteral("code"))) + QLatin1String(" : ") +
                  Text(error.value(QStringLiteral("message"))));
    } else if (Steps().Beep) {
        Steps().Beep();
    }
    return true;
}

// The markup goes in at the start of the selection; the selected text stays
// after it.
void ImageSheet::Insert(QPlainTextEdit* area, const QString& markup) {
    if (!area)
        return;
    QTextCursor cursor = area->textCursor();
    cursor.setPosition(cursor.selectionStart());
    cursor.insertText(markup);
    area->setTextCursor(cursor);
}

void ImageSheet::OKButton_Action() {
    class App* app = App();
    if (!app || mUploading || mUploadItem.isEmpty() || !mEditorWindow || !Parent)
        return;
    mLivePreviewTimer->stop();
    const UploadPlan plan =
        PlanUpload(Ticked(mCreateThmbCheckBox), Ticked(mOGCB), mOGMenu->currentIndex() == 1,
                   Ticked(mOnlyOGCB), mOnlyOGCB->isVisible(), mSizeSlider->value());
    const QString align = AlignmentWord(mInsertMenu->currentIndex());
    QString alt = mAltField->text();
    const QPointer<QPlainTextEdit> area = Parent->FocusedTextArea();

    // An editor of another server never uploads through the current client:
    // the image would land on that server's blog of the same id.
    const QString endpoint = Parent->EditorEndpoint();
    if (!endpoint.isEmpty() && endpoint.compare(app->Endpoint, Qt::CaseInsensitive) != 0) {
        ShowError(App::Translate(AppTexts::kErrorImageOtherServer(), endpoint));
        return;
    }
    app->InitAPI();
    if (!app->DataAPI) {
        ShowError(AppTexts::kErrorMessage());
        return;
    }
    QString problem;
    if (!PrepareRequest(&problem)) {
        ShowError(problem.isEmpty() ? AppTexts::kErrorMessage() : problem);
        return;
    }

    QPointer<ImageSheet> self(this);
    SetBusy(true);
    const auto finish = [&self](bool closeSheet) {
        if (!self)
            return;
        self->SetBusy(false);
        if (closeSheet)
            self->close();
    };
    const ImageSheetPrepare::Result prepared = GetUploadItem();
    if (!self)
        return;
    if (!prepared.OK()) {
        const QString name = Ticked(mCreateThmbCheckBox) ? mtNameField->text() : mNameField->text();
        finish(false);
        ShowError(App::Translate(AppTexts::kErrorImagePrepare(), name));
        return;
    }
    const QString uploadFile = plan.ThumbnailBeside ? mUploadItem : prepared.File;
    const QString thumbnailFile = plan.ThumbnailBeside ? prepared.File : QString();

    ImageSheetSteps::UploadCall call;
    call.BlogID = Parent->SheetBlogID();
    call.Path = mPathField->text();
    call.AutoRename = IsTrue(app->autoRenameIfExists);
    call.NormalizeOrientation = IsTrue(app->normalizeOrientation);
    call.File = uploadFile;
    call.FileName = mNameField->text();
    call.Label = mAltField->text();

    // The original already sent with everything unchanged is not sent again.
    std::optional<QJsonObject> reply;
    const QString key = UploadKey(call);
    if (plan.ThumbnailBeside && mSentOriginal && mSentOriginal->Key == key) {
        reply = mSentOriginal->Reply;
    } else {
        mSentOriginal.reset();
        reply = Steps().Upload ? Steps().Upload(call) : std::nullopt;
        if (!self)
            return;
    }
    if (ReportUploadFailure(reply, call.FileName)) {
        finish(false);
        return;
    }
    if (plan.ThumbnailBeside)
        mSentOriginal = SentOriginal{key, *reply};
    int count = 1;
    const QString originalURL = reply->value(QStringLiteral("url")).toString();
    const bool editorThere = !mEditorWindow.isNull();
    if (plan.OGOriginal && editorThere)
        Parent->SetOGImage(originalURL, Text(reply->value(QStringLiteral("id"))));
    if (alt.isEmpty())
        alt = app->GetBasename(call.FileName);
    const bool xhtml =
        app->EmptyElementSuffix.compare(QLatin1String("XHTML"), Qt::CaseInsensitive) == 0;
    const bool htmlFormat =
        app->TextFormat.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0;
    const QString width = QString::number(FieldNumber(mWidthField->text()));
    const QString height = QString::number(FieldNumber(mHeightField->text()));

    if (!plan.ThumbnailBeside) {
        QString markup;
        if (Ticked(mAsHTMLCheckBox)) {
            markup = BuildImgHTML(originalURL, alt, width, height, align, xhtml);
            app->ImageInsertAsHTML = true;
        } else {
            markup = UploadRules::ImageTag(originalURL, alt, QFileInfo(uploadFile).fileName(),
                                           htmlFormat,
                                           [uploadFile] { return Resizer::ImageSize(uploadFile); });
            app->ImageInsertAsHTML = false;
        }
        if (plan.Insert && editorThere)
            Insert(area, markup);
        if (app->IsListImageWindow && Steps().RefreshAssetManager)
            Steps().RefreshAssetManager();
        finish(true);
        return;
    }

    call.File = thumbnailFile;
    call.FileName = mtNameField->text();
    call.Label = mAltField->text().isEmpty()
                     ? QString()
                     : App::Translate(AppTexts::kThumbnailFileName(), mAltField->text());
    const std::optional<QJsonObject> thumbnailReply =
        Steps().Upload ? Steps().Upload(call) : std::nullopt;
    if (!self)
        return;
    if (ReportUploadFailure(thumbnailReply, call.FileName)) {
        finish(false);
        return;
    }
    mSentOriginal.reset();
    ++count;
    const QString thumbnailURL = thumbnailReply->value(QStringLiteral("url")).toString();
    if (plan.OGThumbnail && !mEditorWindow.isNull())
        Parent->SetOGImage(thumbnailURL, Text(thumbnailReply->value(QStringLiteral("id"))));
    if (!plan.InsertThumbnail) {
        finish(true);
        return;
    }
    if (alt.isEmpty())
        alt = app->GetBasename(call.FileName);
    QString markup;
    if (Ticked(mAsHTMLCheckBox)) {
        markup = LinkedElement(originalURL,
                               BuildImgHTML(thumbnailURL, alt, width, height, align, xhtml));
        app->ImageInsertAsHTML = true;
    } else {
        const QString image = UploadRules::ImageTag(
            thumbnailURL, alt, QFileInfo(thumbnailFile).fileName(), htmlFormat,
            [thumbnailFile] { return Resizer::ImageSize(thumbnailFile); });
        markup =
            UploadRules::LinkTag(originalURL, image, QString(), -1, htmlFormat, QString(), true);
        app->ImageInsertAsHTML = false;
    }
    if (plan.Insert && !mEditorWindow.isNull())
        Insert(area, markup);
    if (app->IsListImageWindow && Steps().RefreshAssetManager)
        Steps().RefreshAssetManager();
    app->ReportCompletion(
        this, AppTexts::kMessageComplete(),
        App::Translate(AppTexts::kMessageCompleteCount(), QString::number(count)));
    finish(true);
}
