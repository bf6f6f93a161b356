/*
 * Exercises the choice of format, file name and target path when a document is saved, without
 * touching a disk or opening a window. SaveRun hands DocumentSave::Run a set of lambdas that play
 * the hint, the dialog and the file system, and each user-visible step is appended to one log. The
 * table test compares that log as a whole, so both the steps and their order are fixed. The last
 * test takes another route: it serialises a window position through EntryDocument::Write and reads
 * the JSON back.
 */
#include "editor/DocumentSave.h"
#include "editor/EntryDocument.h"
#include "tests/support/Printers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

using DocumentSave::Format;

TEST(DocumentSave, TheSettingChoosesTheFormatAndTheNameFollowsIt) {
    // The match ignores case, and an empty setting falls back to Markdown.
    EXPECT_EQ(DocumentSave::FormatOf(".json"), Format::EntryDocument);
    EXPECT_EQ(DocumentSave::FormatOf(".JSON"), Format::EntryDocument);
    EXPECT_EQ(DocumentSave::FormatOf(".md"), Format::Markdown);
    EXPECT_EQ(DocumentSave::FormatOf(""), Format::Markdown);

    // Only a known extension is swapped: "Hello.json" becomes "Hello.md", while "notes.txt" keeps
    // its ending and gets ".md" added. An extension that already fits keeps its spelling, as with
    // ".MD", and a dot in a folder name does not count.
    const struct {
        const char* Path;
        Format Kind;
        const char* Written;
    } cases[] = {
        {"/d/Hello.md", Format::Markdown, "/d/Hello.md"},
        {"/d/Hello.MD", Format::Markdown, "/d/Hello.MD"},
        {"/d/Hello.json", Format::Markdown, "/d/Hello.md"},
        {"/d/Hello.md", Format::EntryDocument, "/d/Hello.json"},
        {"/d/Hello", Format::EntryDocument, "/d/Hello.json"},
        {"/d/notes.txt", Format::Markdown, "/d/notes.txt.md"},
        {"/d.json/Hello", Format::Markdown, "/d.json/Hello.md"},
        {"/d/.md", Format::Markdown, "/d/.md.md"}, // a name of its own, not an extension
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentSave::WithExtension(c.Path, c.Kind), c.Written) << c.Path;

    // The fallback is used only for an empty title. A slash in the title becomes a dash, since it
    // would otherwise split the suggested name into a folder and a file.
    EXPECT_EQ(DocumentSave::DefaultName("Hello", "Untitled", Format::Markdown), "Hello.md");
    EXPECT_EQ(DocumentSave::DefaultName("", "Untitled", Format::EntryDocument), "Untitled.json");
    EXPECT_EQ(DocumentSave::DefaultName("A/B", "Untitled", Format::Markdown), "A-B.md");
}

namespace {

// One save against a made-up file system, recording what was shown.
struct SaveRun {
    // Paths that Exists reports as present; a successful Write adds its path.
    QSet<QString> files;
    QStringList dialogAnswers; // one per dialog shown; "" cancels
    DocumentSave::HintAnswer hint = DocumentSave::HintAnswer::GoOn;
    // Returned by Write as its result; empty means the write succeeded.
    QString writeError;

    QStringList shown; // "hint", "settings", "dialog:<suggested>", "write:<path>"
    DocumentSave::Outcome outcome;

    // Meant for one call per SaveRun: the log is not cleared and the dialog answers are used up.
    // The lambdas capture this, so what they record is still in the members after the local steps
    // object is gone.
    SaveRun& Go(DocumentSave::Request request) {
        request.Untitled = "Untitled";
        DocumentSave::Steps steps;
        steps.Hint = [this] {
            shown << "hint";
            return hint;
        };
        steps.ShowSettings = [this] { shown << "settings"; };
        steps.Exists = [this](const QString& path) { return files.contains(path); };
        steps.ChooseFile = [this](const QString& suggested) {
            shown << "dialog:" + suggested;
            // Running out of answers acts like a cancel, because takeFirst must not be called on
            // an empty list. An unexpected extra dialog therefore shows up as a surplus "dialog:"
            // entry in the log.
            return dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
        };
        steps.Write = [this](const QString& path, Format format) {
            // The format is logged apart from the path, so a row also catches a right name written
            // in the wrong format. The entry is made before the outcome is known, so failed writes
            // are logged too.
            shown << (format == Format::Markdown ? "write md:" : "write json:") + path;
            if (writeError.isEmpty())
                files.insert(path);
            return writeError;
        };
        outcome = DocumentSave::Run(request, steps);
        return *this;
    }
};

// The fixed title is why the rows expect "Hello.md" or "Hello.json" as the suggestion for a
// document with no file.
DocumentSave::Request Req(Format kind, const QString& saved, bool saveAs = false) {
    DocumentSave::Request request;
    request.Kind = kind;
    request.SavedFile = saved;
    request.SaveAs = saveAs;
    request.Title = "Hello";
    return request;
}

} // namespace

TEST(DocumentSave, WhichFileIsWrittenAndWhatTheDialogOffers) {
    using enum DocumentSave::HintAnswer;
    const struct {
        const char* Name;
        // The format from the setting. The extension chosen in the dialog can override it: under
        // EntryDocument, "/e/a.md" is written as Markdown.
        Format Kind;
        // Empty for a document never saved. The "/d/old" files exist in each run and the "/d/gone"
        // files do not, which decides between a direct write and a dialog.
        const char* Saved; // the editor's document
        bool SaveAs;
        // Matters only in the Markdown rows; the EntryDocument rows never reach the hint.
        DocumentSave::HintAnswer Hint;
        // In the row that asks again, "/d/old" is completed to "/d/old.md", which exists, so the
        // dialog returns with that name. The second answer needs no completion and is written at
        // once.
        QStringList Answers;
        QStringList Shown;
        const char* Written; // "" when nothing was written
        // True when the saved file no longer exists, whether or not the dialog then leads to a
        // write.
        bool Forget;
    } cases[] = {
        {"a new Markdown save shows the hint, then the dialog with the title",
         Format::Markdown,
         "",
         false,
         GoOn,
         {"/d/Hello.md"},
         {"hint", "dialog:Hello.md", "write md:/d/Hello.md"},
         "/d/Hello.md",
         false},
        {"Show Editor Settings ends the save",
         Format::Markdown,
         "/d/old.md",
         false,
         ShowSettings,
         {},
         {"hint", "settings"},
         "",
         false},
        {"the entry document has no hint",
         Format::EntryDocument,
         "",
         false,
         GoOn,
         {"/d/Hello.json"},
         {"dialog:Hello.json", "write json:/d/Hello.json"},
         "/d/Hello.json",
         false},
        {"a second save writes without a dialog",
         Format::EntryDocument,
         "/d/old.json",
         false,
         GoOn,
         {},
         {"write json:/d/old.json"},
         "/d/old.json",
         false},
        {"Save As offers the title, not the file's name",
         Format::EntryDocument,
         "/d/old.json",
         true,
         GoOn,
         {"/e/new.json"},
         {"dialog:Hello.json", "write json:/e/new.json"},
         "/e/new.json",
         false},
        {"a vanished document offers its old name",
         Format::Markdown,
         "/d/gone.md",
         false,
         GoOn,
         {"/d/gone.md"},
         {"hint", "dialog:/d/gone.md", "write md:/d/gone.md"},
         "/d/gone.md",
         true},
        {"a vanished document stays forgotten when the dialog is cancelled",
         Format::EntryDocument,
         "/d/gone.json",
         false,
         GoOn,
         {""},
         {"dialog:/d/gone.json"},
         "",
         true},
        {"Markdown never replaces an entry document",
         Format::Markdown,
         "/d/old.json",
         false,
         GoOn,
         {"/d/old.md"},
         {"hint", "dialog:/d/old.md", "write md:/d/old.md"},
         "/d/old.md",
         false},
        {"a chosen name gets the format's extension",
         Format::EntryDocument,
         "",
         false,
         GoOn,
         {"/d/notes"},
         {"dialog:Hello.json", "write json:/d/notes.json"},
         "/d/notes.json",
         false},
        {"a fixed name that exists asks again",
         Format::Markdown,
         "",
         false,
         GoOn,
         {"/d/old", "/d/old.md"},
         {"hint", "dialog:Hello.md", "dialog:/d/old.md", "write md:/d/old.md"},
         "/d/old.md",
         false},
        {"a Markdown name chosen under the .json setting is saved as Markdown",
         Format::EntryDocument,
         "/d/old.json",
         true,
         GoOn,
         {"/e/a.md"},
         {"dialog:Hello.json", "write md:/e/a.md"},
         "/e/a.md",
         false},
        {"an entry document chosen under the .md setting is saved as one",
         Format::Markdown,
         "",
         true,
         GoOn,
         {"/e/a.JSON"},
         {"hint", "dialog:Hello.md", "write json:/e/a.JSON"},
         "/e/a.JSON",
         false},
        {"Cancel in the hint saves nothing, also to a document it has",
         Format::Markdown,
         "/d/old.md",
         false,
         Cancel,
         {},
         {"hint"},
         "",
         false},
        {"a cancelled dialog writes nothing",
         Format::Markdown,
         "",
         false,
         GoOn,
         {""},
         {"hint", "dialog:Hello.md"},
         "",
         false},
    };
    for (const auto& c : cases) {
        // A fresh run for each row keeps written files, log entries and leftover answers from
        // reaching the next one.
        SaveRun run;
        run.files = {"/d/old.md", "/d/old.json"};
        run.dialogAnswers = c.Answers;
        run.hint = c.Hint;
        run.Go(Req(c.Kind, c.Saved, c.SaveAs));
        EXPECT_EQ(run.shown, c.Shown) << c.Name;
        // Wrapping in QString compares the characters; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(run.outcome.Written, QString(c.Written) != "") << c.Name;
        if (run.outcome.Written) {
            EXPECT_EQ(run.outcome.File, c.Written) << c.Name;
        }
        EXPECT_EQ(run.outcome.ForgetDocument, c.Forget) << c.Name;
    }
}

// The saved file exists, so the run goes straight to Write with no dialog answer. File is still
// filled in after the failure, so a message can name it.
TEST(DocumentSave, AFailedWriteNamesTheFileAndItsReason) {
    SaveRun run;
    run.files = {"/d/old.json"};
    run.writeError = "Permission denied";
    run.Go(Req(Format::EntryDocument, "/d/old.json"));
    EXPECT_FALSE(run.outcome.Written);
    EXPECT_EQ(run.outcome.File, "/d/old.json");
    EXPECT_EQ(run.outcome.Error, "Permission denied");
}

// The top is raised to at least 44 and the height shrinks by the same amount. For top 30 and
// height 600 the shift is 14, giving 44 and 586, so the bottom stays at 630. A top of -10 shifts
// by 54 and leaves 546. From 44 on, nothing changes.
TEST(DocumentSave, AWindowAboveTheMenuBarIsStoredBelowItWithItsBottomKept) {
    const struct {
        int Top, Height;
        // Strings, because the document stores these numbers as JSON text; a JSON number would not
        // compare equal.
        const char* StoredTop;
        const char* StoredHeight;
    } cases[] = {
        {30, 600, "44", "586"},   {43, 600, "44", "599"},  {44, 600, "44", "600"},
        {200, 600, "200", "600"}, {-10, 600, "44", "546"},
    };
    for (const auto& c : cases) {
        EntryDocument::SaveState state;
        state.Window.Top = c.Top;
        state.Window.Height = c.Height;
        // A missing level yields an empty object, so a changed layout fails in the comparisons
        // below instead of crashing.
        const QJsonObject settings = QJsonDocument::fromJson(EntryDocument::Write(state))
                                         .object()
                                         .value("vorn")
                                         .toObject()
                                         .value("docSettings")
                                         .toObject();
        EXPECT_EQ(settings.value("top"), c.StoredTop) << c.Top;
        EXPECT_EQ(settings.value("height"), c.StoredHeight) << c.Top;
    }
}
