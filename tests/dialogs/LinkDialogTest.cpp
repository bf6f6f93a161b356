#include "dialogs/LinkDialog.h"
#include "StandInEditor.h"
#include "dataapi/DataApiClient.h"
#include "dialogs/DialogOpeners.h"
#include "dialogs/DialogServices.h"
#include "dialogs/LinkUpload.h"
#include "dialogs/UploadPathDialog.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Waits.h"
#include "uploads/Register.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using AppTestSupport::WindowTest;

// The upload pipeline's upload of one file.
const AppTestSupport::AtStart kRegister([] { RegisterUploadPipeline(); });

class LinkDialogTest : public DialogTest {
protected:
    // Both settings decide what markup OK writes, and OK changes the first of them. Resetting them
    // here keeps one test's ticked box out of the next.
    void SetUp() override {
        DialogTest::SetUp();
        app->LinkInsertAsHTML = false;
        app->TextFormat = QStringLiteral("Markdown");
    }

    // The insert-link command over the editor's selection.
    QPointer<LinkDialog> NewLink(const QString& selected = {}, bool hideUpload = false) {
        LinkDialogOpening opening;
        opening.Label = selected;
        opening.LinkTextCue = true;
        opening.HideUpload = hideUpload;
        return DialogOpeners::OpenLinkDialog(editor, opening);
    }
    // A double-click on link or image markup.
    QPointer<LinkDialog> Found(bool image, const QString& label, const QString& url) {
        LinkDialogOpening opening;
        opening.Image = image;
        opening.Label = label;
        opening.URL = url;
        opening.HideUpload = true;
        return DialogOpeners::OpenLinkDialog(editor, opening);
    }
};

TEST_F(LinkDialogTest, NewLinkEnablesOKAndTitleButtonByItsRules) {
    // Selects "word", four characters from position 4, which is the stretch that OK replaces.
    editor.SetText(QStringLiteral("see word here"), 4, 4);
    const QPointer<LinkDialog> dialog = NewLink(QStringLiteral("word"));
    EXPECT_EQ(dialog->size(), QSize(480, 150));
    EXPECT_EQ(dialog->Kind, QStringLiteral("link"));
    // A new link starts with the bare scheme, which does not count as an address: OK and the title
    // button are both disabled although the label is filled.
    EXPECT_EQ(dialog->URLField()->text(), QStringLiteral("http://"));
    EXPECT_EQ(dialog->LabelField()->placeholderText(), QStringLiteral("Link Text"));
    EXPECT_FALSE(dialog->OKButton()->isEnabled());
    EXPECT_FALSE(dialog->RefreshButton()->isEnabled());
    EXPECT_TRUE(dialog->UploadButton()->isVisibleTo(dialog));

    // The title button needs just an address, since it is there to fetch a label. OK needs a label
    // as well.
    dialog->LabelField()->clear();
    dialog->URLField()->setText(QStringLiteral("https://example.org/"));
    EXPECT_TRUE(dialog->RefreshButton()->isEnabled());
    EXPECT_FALSE(dialog->OKButton()->isEnabled());
    // A single space is enough for OK, so the label is tested for being empty and is not trimmed
    // first.
    dialog->LabelField()->setText(QStringLiteral(" "));
    EXPECT_TRUE(dialog->OKButton()->isEnabled());
    // The bare scheme is recognised in capitals too.
    dialog->URLField()->setText(QStringLiteral("HTTP://"));
    EXPECT_FALSE(dialog->OKButton()->isEnabled());
    EXPECT_FALSE(dialog->RefreshButton()->isEnabled());

    dialog->URLField()->setText(QStringLiteral("https://example.org/a b"));
    dialog->LabelField()->setText(QStringLiteral("word"));
    dialog->OKButton()->click();
    EXPECT_EQ(editor.Area.toPlainText(),
              QStringLiteral("see [word](https://example.org/a%20b) here"));
    // The one snapshot holds the text from before the change; it is the state to return to, so it
    // has to be taken ahead of the insertion.
    EXPECT_EQ(editor.Snapshots, QStringList{QStringLiteral("see word here")});
    EXPECT_EQ(dialog->ButtonPressed, QStringLiteral("OK"));
    EXPECT_EQ(editor.ChildWindow, nullptr);
    EXPECT_EQ(editor.Previews, 1);
    // The dialog is released by a deferred delete, which waits for an event loop. No loop runs at
    // this point in the test, so the event is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()); // released when closed
}

TEST_F(LinkDialogTest, TheBoxIsRememberedOnOKOfALinkAndTheTargetNever) {
    editor.SetText(QStringLiteral("t"), 0, 1);
    QPointer<LinkDialog> dialog = NewLink(QStringLiteral("t"));
    EXPECT_FALSE(dialog->TargetMenu()->isEnabled());
    dialog->AsHTMLCheckBox()->setChecked(true);
    EXPECT_TRUE(dialog->TargetMenu()->isEnabled());
    dialog->TargetMenu()->setCurrentIndex(1);
    // The ampersand goes into the href as typed and is not turned into an entity, as the expected
    // anchor shows.
    dialog->URLField()->setText(QStringLiteral("http://x.org/?a=1&b=2"));
    dialog->OKButton()->click();
    EXPECT_EQ(editor.Area.toPlainText(),
              QStringLiteral("<a href=\"http://x.org/?a=1&b=2\" target=\"_blank\">t</a>"));
    EXPECT_TRUE(app->LinkInsertAsHTML);

    // Cancel changes nothing, but the preview is refreshed and the child window cleared.
    dialog = NewLink();
    EXPECT_TRUE(dialog->AsHTMLCheckBox()->isChecked());
    EXPECT_TRUE(dialog->TargetMenu()->isEnabled());
    // The box came back ticked, but the menu is at its first entry again and not at the 1 chosen
    // before.
    EXPECT_EQ(dialog->TargetMenu()->currentIndex(), 0);
    dialog->AsHTMLCheckBox()->setChecked(false);
    dialog->CancelButton()->click();
    EXPECT_TRUE(app->LinkInsertAsHTML);
    // Still the snapshot from the OK above; Cancel took none.
    EXPECT_EQ(editor.Snapshots.size(), 1);
    // One refresh from OK and one from Cancel.
    EXPECT_EQ(editor.Previews, 2);
    EXPECT_EQ(editor.ChildWindow, nullptr);

    // Unticked: the menu goes grey with its item kept, and OK makes Markdown.
    editor.SetText(QStringLiteral("u"), 0, 1);
    dialog = NewLink(QStringLiteral("u"));
    // Picked while the remembered box is still ticked, so that unticking has a choice to keep.
    dialog->TargetMenu()->setCurrentIndex(2);
    dialog->AsHTMLCheckBox()->setChecked(false);
    EXPECT_FALSE(dialog->TargetMenu()->isEnabled());
    EXPECT_EQ(dialog->TargetMenu()->currentIndex(), 2);
    dialog->URLField()->setText(QStringLiteral("http://y"));
    dialog->OKButton()->click();
    EXPECT_EQ(editor.Area.toPlainText(), QStringLiteral("[u](http://y)"));
    EXPECT_FALSE(app->LinkInsertAsHTML);
    dialog = NewLink();
    EXPECT_FALSE(dialog->AsHTMLCheckBox()->isChecked());
    dialog->reject();
}

TEST_F(LinkDialogTest, AFoundImageHidesFourControlsAndComesBackUnchanged) {
    // The address holds a space and the label holds quotes. Both must come back as they are: an
    // untouched address is not percent-encoded, unlike one typed for a new link.
    const QString markup = QStringLiteral("![a \"b\" & c](img/a b.png \"T\")");
    editor.SetText(markup, 0, int(markup.size()));
    const QPointer<LinkDialog> dialog =
        Found(true, QStringLiteral("a \"b\" & c"), QStringLiteral("img/a b.png \"T\""));
    EXPECT_EQ(dialog->Kind, QStringLiteral("image"));
    // The casts give the list one element type, as the controls have different classes.
    // isVisibleTo asks whether a control would show within its dialog, whatever the state of the
    // dialog itself.
    for (QWidget* hidden : {static_cast<QWidget*>(dialog->AsHTMLCheckBox()),
                            static_cast<QWidget*>(dialog->TargetMenu()),
                            static_cast<QWidget*>(dialog->RefreshButton()),
                            static_cast<QWidget*>(dialog->UploadButton())})
        EXPECT_FALSE(hidden->isVisibleTo(dialog));
    // With the title button gone the address field runs on to 81 + 389 = 470, ten pixels short of
    // the dialog's 480.
    EXPECT_EQ(dialog->URLField()->geometry(), QRect(81, 36, 389, 22));
    EXPECT_EQ(dialog->LabelField()->placeholderText(), QStringLiteral("Alternative Text"));
    EXPECT_TRUE(dialog->OKButton()->isEnabled());
    dialog->OKButton()->click();
    EXPECT_EQ(editor.Area.toPlainText(), markup);
    // OK counts as an edit and takes its snapshot even when the text comes out the same.
    EXPECT_EQ(editor.Snapshots.size(), 1);
}

TEST_F(LinkDialogTest, AFoundLinkTickedBecomesAnAnchorAndUnchangedStaysTheSame) {
    // Brackets in the label and parentheses in the address would be the first to suffer if
    // unchanged markup were built anew with escapes.
    const QString markup = QStringLiteral("[A [x] & B](http://x.org/(1) \"t\")");
    editor.SetText(markup, 0, int(markup.size()));
    QPointer<LinkDialog> dialog =
        Found(false, QStringLiteral("A [x] & B"), QStringLiteral("http://x.org/(1) \"t\""));
    EXPECT_FALSE(dialog->UploadButton()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->RefreshButton()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->RefreshButton()->isEnabled());
    dialog->OKButton()->click();
    EXPECT_EQ(editor.Area.toPlainText(), markup);

    // The selection of 6 covers the whole of "[t](u)", so the anchor replaces the markup and not
    // just its label.
    editor.SetText(QStringLiteral("[t](u)"), 0, 6);
    dialog = Found(false, QStringLiteral("t"), QStringLiteral("u"));
    dialog->AsHTMLCheckBox()->setChecked(true);
    dialog->OKButton()->click();
    EXPECT_EQ(editor.Area.toPlainText(), QStringLiteral("<a href=\"u\">t</a>"));

    // With the HTML text format an unticked link is an anchor without a target.
    app->TextFormat = QStringLiteral("HTML");
    editor.SetText(QStringLiteral("x"), 0, 1);
    dialog = Found(false, QStringLiteral("t"), QStringLiteral("u"));
    // The target is chosen before the box is unticked, so the expected anchor shows that an
    // unticked box drops the choice.
    dialog->TargetMenu()->setCurrentIndex(1);
    dialog->AsHTMLCheckBox()->setChecked(false);
    dialog->OKButton()->click();
    EXPECT_EQ(editor.Area.toPlainText(), QStringLiteral("<a href=\"u\">t</a>"));
}

TEST_F(LinkDialogTest, WidensOnlyAndTheRightHandControlsFollow) {
    const QPointer<LinkDialog> dialog = NewLink();
    // Smallest and largest height are both 150, so the width alone can change.
    EXPECT_EQ(dialog->minimumSize(), QSize(480, 150));
    EXPECT_EQ(dialog->maximumSize(), QSize(32000, 150));
    dialog->resize(600, 150);
    // The address field ends at 81 + 473 = 554, three pixels before the title button at 557. The
    // label field has no button beside it and ends at 590, ten short of the 600.
    EXPECT_EQ(dialog->URLField()->geometry(), QRect(81, 36, 473, 22));
    EXPECT_EQ(dialog->LabelField()->geometry(), QRect(81, 71, 509, 22));
    EXPECT_EQ(dialog->RefreshButton()->geometry().topLeft(), QPoint(557, 36));
    EXPECT_EQ(dialog->OKButton()->geometry().topLeft(), QPoint(512, 117));
    // The box and the Upload button are placed from the left edge, so their x values do not depend
    // on the width.
    EXPECT_EQ(dialog->AsHTMLCheckBox()->geometry().topLeft(), QPoint(230, 118));
    EXPECT_EQ(dialog->UploadButton()->geometry().topLeft(), QPoint(11, 117));
    dialog->reject();
}

TEST_F(LinkDialogTest, IsTheEditorsChildWindowWhileActive) {
    const QPointer<LinkDialog> dialog = NewLink();
    dialog->activateWindow();
    // Activation is reported by the window system through events, so the test waits for it and
    // does not read the field at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.ChildWindow == dialog.data(); }))
        << "the dialog never became the editor's child window";
    dialog->reject();
    EXPECT_EQ(editor.ChildWindow, nullptr);
}

TEST_F(LinkDialogTest, WithoutAFocusedAreaOKBeepsAndStaysOpen) {
    // The editor has no text area to offer, so OK has nowhere to write. The dialog stays open and
    // what was typed is not lost.
    editor.HasArea = false;
    const QPointer<LinkDialog> dialog = NewLink(QStringLiteral("t"));
    dialog->URLField()->setText(QStringLiteral("http://x"));
    dialog->OKButton()->click();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
}

// ---------------------------------------------------------------- the upload

TEST(LinkUploadReply, WhatTheDialogDoesWithEachOutcome) {
    using Kind = LinkUpload::Outcome::Kind;
    UploadFileResult asset;
    asset.Uploaded = true;
    // In the calls below the second argument is the dialog's present label and the third the name
    // given for the upload. An empty label takes the name; "kept" wins over it.
    asset.Asset = QJsonObject{{"url", "http://h/a.png"}, {"id", "7"}};
    const auto filled = LinkUpload::ReadResult(asset, "", "Name");
    EXPECT_EQ(filled.What, Kind::Filled);
    EXPECT_EQ(filled.URL, QStringLiteral("http://h/a.png"));
    EXPECT_EQ(filled.Label, QStringLiteral("Name"));
    EXPECT_EQ(LinkUpload::ReadResult(asset, "kept", "Name").Label, QStringLiteral("kept"));

    UploadFileResult unknown;
    // The network text travels apart from the message: the pipeline's error line becomes the
    // message, and "Timed out" goes to the detail.
    unknown.Error = QJsonObject{{"code", "500"}, {"message", "Unknown"}, {"network", "Timed out"}};
    unknown.ErrorLine =
        QStringLiteral("An Error Occurred while uploading photo.jpg. : 500 : Unknown");
    const auto failed = LinkUpload::ReadResult(unknown, "", "");
    EXPECT_EQ(failed.What, Kind::Message);
    EXPECT_EQ(failed.Message, unknown.ErrorLine);
    EXPECT_EQ(failed.Detail, QStringLiteral("Timed out"));

    // No code: a beep, whatever line the pipeline made of it.
    UploadFileResult noCode;
    noCode.Error = QJsonObject{{"message", "no code"}};
    noCode.ErrorLine = QStringLiteral("An Error Occurred while uploading a. : no asset");
    EXPECT_EQ(LinkUpload::ReadResult(noCode, "", "").What, Kind::Beep);
    // A result that holds neither an asset nor an error is treated like an error without a code.
    EXPECT_EQ(LinkUpload::ReadResult(UploadFileResult(), "", "").What, Kind::Beep);
}

// Adds a server with one user and one blog, a file on disk and canned answers to the dialog's two
// questions. Tests change chosen and answer between uploads to steer the next one.
class DialogUpload : public LinkDialogTest {
protected:
    StandInServer server;
    // Removes itself and the files written into it when the fixture goes, so the tests leave
    // nothing on disk.
    QTemporaryDir folder;
    int site = 0;
    QString chosen;
    // Without a value it stands for a cancelled upload-path dialog, which is different from an
    // answer whose path is empty.
    std::optional<LinkUpload::PathAnswer> answer;
    QStringList asked; // "name|path" of each upload-path dialog

    void SetUp() override {
        LinkDialogTest::SetUp();
        server.AddUser(QStringLiteral("melody"), QStringLiteral("secret"));
        site = server.AddSite(QStringLiteral("Blog"));
        editor.BlogID = site;
        AppTestSupport::ConnectTo(*app, server, QStringLiteral("melody"), QStringLiteral("secret"));
        // Emptied after the account is set, so that the test does not begin with a client already
        // held there.
        app->DataAPI.set(nullptr);
        app->autoRenameIfExists = QStringLiteral("true");
        app->normalizeOrientation = QStringLiteral("true");
        chosen = TestFiles::Write(folder.filePath(QStringLiteral("photo.png")), "png bytes");
    }

    // Opens a new-link dialog with both questions answered by the fixture. The functions read
    // chosen and answer when they are called, not when they are installed, so one dialog can be
    // used for several different uploads.
    QPointer<LinkDialog> Dialog(const QString& label) {
        QPointer<LinkDialog> dialog = NewLink(label);
        dialog->UploadSteps.ChooseFile = [this](QWidget*) { return chosen; };
        dialog->UploadSteps.AskUploadPath = [this](QWidget*, const QString& name,
                                                   const QString& path) {
            // Noted before the answer is returned, so a cancelled question is on record as well.
            asked << name + QLatin1Char('|') + path;
            return answer;
        };
        return dialog;
    }
    // Upload, and the dialog's wait for the reply to its end: the upload runs
    // on a worker while the program goes on.
    static void Upload(LinkDialog* dialog) {
        dialog->UploadButton()->click();
        // The wait runs the event loop, through which the dialog learns of the reply. If the click
        // ended the matter at once, as after a cancelled chooser, it returns straight away. A
        // failed ASSERT leaves just this helper, and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Busy(); }, 10000))
            << "the upload never ended";
    }
    // Picks the upload requests out of everything the server received, so that sign-in and other
    // traffic do not upset the counts.
    QList<StandInServer::Request> Uploads() const {
        QList<StandInServer::Request> out;
        for (const auto& request : server.Requests())
            if (request.Endpoint.endsWith(QLatin1String("/assets/upload")))
                out.append(request);
        return out;
    }
};

TEST_F(DialogUpload, BothFlagPairsGoOnTheWireAndTheNameBecomesTheLabel) {
    answer = LinkUpload::PathAnswer{QStringLiteral("Sunset"), QStringLiteral("images")};
    QPointer<LinkDialog> dialog = Dialog(QString());
    Upload(dialog);
    ASSERT_EQ(Uploads().size(), 1);
    StandInServer::Request sent = Uploads().last();
    // The two flags work in opposite ways. With both settings at "true", the rename part is sent
    // and the orientation part is left out.
    EXPECT_TRUE(sent.FindPart("autoRenameIfExists"));
    EXPECT_FALSE(sent.FindPart("normalizeOrientation"));
    EXPECT_EQ(sent.FindPart("path")->Content, "images");
    EXPECT_EQ(sent.FindPart("file")->FileName, QStringLiteral("photo.png"));
    // Both halves are empty: the label field had no text to propose as a name, and no folder was
    // suggested.
    EXPECT_EQ(asked, QStringList{QStringLiteral("|")}); // no rule gives a folder here
    ASSERT_EQ(server.Assets().size(), 1);
    EXPECT_EQ(server.Assets().first().Label, QStringLiteral("Sunset"));
    EXPECT_EQ(dialog->URLField()->text(), server.Assets().first().Url);
    EXPECT_EQ(dialog->LabelField()->text(), QStringLiteral("Sunset")); // it was empty
    EXPECT_FALSE(dialog->GetProgress()->isVisible());
    EXPECT_TRUE(dialog->OKButton()->isEnabled());

    // A second upload proposes the link text and keeps it.
    app->autoRenameIfExists = QStringLiteral("false");
    // Written in capitals to show that the setting is compared without regard to case. Now the
    // rename part is missing and the orientation part is sent, the reverse of the first upload.
    app->normalizeOrientation = QStringLiteral("FALSE");
    answer = LinkUpload::PathAnswer{QStringLiteral("Other"), QString()};
    chosen = TestFiles::Write(folder.filePath(QStringLiteral("second.png")), "2");
    Upload(dialog);
    ASSERT_EQ(Uploads().size(), 2);
    sent = Uploads().last();
    EXPECT_FALSE(sent.FindPart("autoRenameIfExists"));
    EXPECT_TRUE(sent.FindPart("normalizeOrientation"));
    // An empty path is left out of the request and not sent as an empty part.
    EXPECT_FALSE(sent.FindPart("path"));
    EXPECT_EQ(asked.last(), QStringLiteral("Sunset|"));
    // The answer named the file "Other", but a label that already has text is not replaced.
    EXPECT_EQ(dialog->LabelField()->text(), QStringLiteral("Sunset"));
    EXPECT_EQ(dialog->URLField()->text(), server.Assets().last().Url);
    EXPECT_TRUE(prompts.isEmpty());
    dialog->reject();
}

TEST_F(DialogUpload, AClashShowsTheServersLineAndKeepsTheFields) {
    answer = LinkUpload::PathAnswer{QStringLiteral("n"), QString()};
    // The server refuses the upload with its own sentence, which has to reach the user behind the
    // file name and the code 409.
    server.SetErrorReply(QStringLiteral("A file named 'photo.png' already exists."), 1,
                         QStringLiteral("/assets/upload"));
    QPointer<LinkDialog> dialog = Dialog(QStringLiteral("kept"));
    Upload(dialog);
    EXPECT_EQ(Uploads().size(), 1); // not sent again
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].Message,
              QStringLiteral("An Error Occurred while uploading photo.png : 409 : A file named "
                             "'photo.png' already exists."));
    EXPECT_TRUE(prompts[0].Caution);
    EXPECT_EQ(dialog->LabelField()->text(), QStringLiteral("kept"));
    // The address is still the one a new dialog starts with, so a failed upload writes to neither
    // field.
    EXPECT_EQ(dialog->URLField()->text(), QStringLiteral("http://"));
    EXPECT_FALSE(dialog->GetProgress()->isVisible());
    // The buttons come back after a failure too; otherwise the user could neither try again nor
    // close the dialog.
    EXPECT_TRUE(dialog->UploadButton()->isEnabled());
    dialog->reject();
}

TEST_F(DialogUpload, AnAddressThatDoesNotAnswerStillMakesOneAsset) {
    answer = LinkUpload::PathAnswer{QStringLiteral("n"), QString()};
    // The upload itself succeeds; it is the fetch of the file's address that is made to fail. That
    // must not lead to a second upload, a prompt or an empty address field.
    server.FailFileFetches(1);
    QPointer<LinkDialog> dialog = Dialog(QStringLiteral("t"));
    Upload(dialog);
    EXPECT_EQ(Uploads().size(), 1);
    ASSERT_EQ(server.Assets().size(), 1);
    EXPECT_EQ(dialog->URLField()->text(), server.Assets().first().Url);
    EXPECT_TRUE(prompts.isEmpty());
    dialog->reject();
}

TEST_F(DialogUpload, CancelsUnreadableFilesAndMissingAccounts) {
    // One dialog serves the four cases in turn, so each case also shows that the one before left
    // it usable.
    QPointer<LinkDialog> dialog = Dialog(QStringLiteral("t"));
    // The file chooser cancelled: nothing at all.
    dialog->UploadSteps.ChooseFile = [](QWidget*) { return QString(); };
    Upload(dialog);
    EXPECT_EQ(beeps, 0);
    // With no file chosen the upload-path question is not put at all.
    EXPECT_TRUE(asked.isEmpty());

    // The upload-path dialog cancelled: a beep.
    dialog->UploadSteps.ChooseFile = [this](QWidget*) { return chosen; };
    // Clearing the optional makes the path question come back as cancelled.
    answer.reset();
    Upload(dialog);
    EXPECT_EQ(beeps, 1);

    // A file that cannot be read: the error names it; the fields stay.
    answer = LinkUpload::PathAnswer{QStringLiteral("n"), QString()};
    // This name was not written to the folder, so the choice is accepted and the reading fails.
    chosen = folder.filePath(QStringLiteral("gone.png"));
    Upload(dialog);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(
        prompts[0].Message,
        QStringLiteral("An Error Occurred while uploading gone.png : The file cannot be read."));
    EXPECT_FALSE(dialog->GetProgress()->isVisible());
    EXPECT_TRUE(dialog->CancelButton()->isEnabled());

    // No account: "An Error Occurred." and nothing sent.
    app->DataAPI.set(nullptr);
    app->Username.clear();
    Upload(dialog);
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[1].Message, QStringLiteral("An Error Occurred."));
    // Counts over the whole test: the unreadable file was stopped before a request was made, just
    // like the two cancelled uploads and the missing account.
    EXPECT_TRUE(Uploads().isEmpty());
    EXPECT_EQ(dialog->URLField()->text(), QStringLiteral("http://"));
    dialog->reject();
}

// While the upload waits for the server, the dialog's buttons and Escape
// wait, and every other window takes keys as ever.
TEST_F(DialogUpload, TheDialogWaitsForTheUploadAndTheOtherWindowsDoNot) {
    answer = LinkUpload::PathAnswer{QStringLiteral("n"), QString()};
    // The held-back reply gives the test time to act while the upload is under way.
    server.SetReplyDelay(400, 1, QStringLiteral("/assets/upload"));
    QPointer<LinkDialog> dialog = Dialog(QStringLiteral("t"));
    // A window of its own with no parent, standing for the rest of the program.
    QLineEdit other;
    other.show();
    dialog->UploadButton()->click();
    // Busy straight after the click shows that the click handler returned before the reply came. A
    // handler that waited for the reply would be finished here.
    ASSERT_TRUE(dialog->Busy()) << "the upload did not go on after the click";
    EXPECT_TRUE(dialog->GetProgress()->isVisible());
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(dialog->UploadButton()),
                                    static_cast<QAbstractButton*>(dialog->OKButton()),
                                    static_cast<QAbstractButton*>(dialog->CancelButton()),
                                    static_cast<QAbstractButton*>(dialog->RefreshButton())})
        EXPECT_FALSE(button->isEnabled());
    // The key must have no effect: the dialog is still expected to be visible after the upload has
    // ended.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::keyClicks(&other, QStringLiteral("typed meanwhile"));
    EXPECT_EQ(other.text(), QStringLiteral("typed meanwhile"));
    // The pointer is tested first, so that a dialog closed by mistake makes the wait fail and not
    // read a deleted object.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog && !dialog->Busy(); }, 10000));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Uploads().size(), 1);
    EXPECT_EQ(dialog->URLField()->text(), server.Assets().first().Url);
    dialog->reject();
}

// ---------------------------------------------------------------- the upload-path dialog

TEST_F(LinkDialogTest, TheUploadPathDialogTakesAnyTextAsTyped) {
    UploadPathDialog sheet(&editor.Window);
    EXPECT_EQ(sheet.size(), QSize(319, 122));
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Upload Path"));
    // The value starts as "Cancel", so closing by another way than OK counts as a cancel without
    // further code.
    EXPECT_EQ(sheet.ButtonPressed, QStringLiteral("Cancel"));
    sheet.NameField()->setText(QStringLiteral("  spaced  "));
    sheet.PathField()->clear();
    sheet.show();
    sheet.activateWindow();
    // Keyboard focus needs an active window, so the tab order cannot be checked before this wait
    // succeeds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    // The focus runs Name, Path, Cancel, OK.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == sheet.NameField(); }))
        << "the name field never took the focus";
    QWidget* expected[] = {sheet.PathField(), sheet.CancelButton(), sheet.OKButton()};
    for (QWidget* next : expected) {
        // The key goes to whichever widget has the focus now, so a wrong stop shows at the step
        // where it happens.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    // Return in a text field works as OK, even with the path left empty.
    QTest::keyClick(sheet.PathField(), Qt::Key_Return);
    EXPECT_EQ(sheet.ButtonPressed, QStringLiteral("OK"));
    EXPECT_FALSE(sheet.isVisible());
    // The spaces around the name survive; the dialog hands over the text without trimming it.
    EXPECT_EQ(sheet.NameField()->text(), QStringLiteral("  spaced  "));
    EXPECT_EQ(sheet.PathField()->text(), QString());

    UploadPathDialog escaped(&editor.Window);
    escaped.show();
    escaped.PathField()->setText(QStringLiteral("edited"));
    QTest::keyClick(escaped.NameField(), Qt::Key_Escape);
    EXPECT_EQ(escaped.ButtonPressed, QStringLiteral("Cancel"));
    EXPECT_FALSE(escaped.isVisible());
    // Escape does not put the old text back. A caller has to look at ButtonPressed before using
    // the fields, since edited text remains there after a cancel.
    EXPECT_EQ(escaped.PathField()->text(), QStringLiteral("edited"));
}

} // namespace

namespace {

// The upload holds only the dialog's buttons: its fields take keys while the
// server has the file, and what was typed there stays.
TEST_F(DialogUpload, TheFieldsTakeKeysWhileTheUploadRuns) {
    answer = LinkUpload::PathAnswer{QStringLiteral("n"), QString()};
    server.SetReplyDelay(400, 1, QStringLiteral("/assets/upload"));
    QPointer<LinkDialog> dialog = Dialog(QStringLiteral("t"));
    dialog->UploadButton()->click();
    ASSERT_TRUE(dialog->Busy()) << "the upload did not go on after the click";
    // The keys land behind the "t" that the dialog opened with, which completes the word "typed".
    QTest::keyClicks(dialog->LabelField(), QStringLiteral("yped meanwhile"));
    EXPECT_EQ(dialog->LabelField()->text(), QStringLiteral("typed meanwhile"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog && !dialog->Busy(); }, 10000))
        << "the upload never ended";
    // The name "n" from the answer does not replace the label, because the field was not empty
    // when the reply came. The address is still filled in.
    EXPECT_EQ(dialog->LabelField()->text(), QStringLiteral("typed meanwhile"));
    EXPECT_EQ(dialog->URLField()->text(), server.Assets().first().Url);
    dialog->reject();
}

} // namespace
