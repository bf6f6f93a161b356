/*
 * Builds a live window around two Markdown text areas and records what the editing asks of its
 * surroundings, so tests act on real widgets and read beeps, errors and previews. SetUp first
 * swaps the editor services for recorders and clears state held by the shared App object. It then
 * builds the window, because the preview hook must be filled before the editing receives it. Put
 * and Show are inverses: one marked string carries both text and selection.
 */
#pragma once

#include "app/App.h"
#include "app/MenuBar.h"
#include "editor/EditCommands.h"
#include "editor/EditorServices.h"
#include "editor/MarkdownEditing.h"
#include "editor/MarkdownTextArea.h"
#include "tests/support/Printers.h"
#include "tests/support/Waits.h"

#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

// An editor window as far as the editing sees it: a menu bar built from the
// application's items, the body and the extended-text area, and the editing
// bound to them. It is listed in the Window menu and active.
class EditingTest : public ::testing::Test {
protected:
    class App* app = App();
    // Turns null if the window is destroyed during a test, so the delete in TearDown then has no
    // effect.
    QPointer<QWidget> editor;
    MarkdownTextArea* body = nullptr;
    MarkdownTextArea* more = nullptr;
    MarkdownEditing* editing = nullptr;
    MarkdownEditing::WindowHooks hooks;
    int beeps = 0;
    QStringList errors;
    int previews = 0;

    void SetUp() override {
        ASSERT_NE(app, nullptr);
        EditorServices::Reset();
        EditorServices::Get().Beep = [this] { ++beeps; };
        EditorServices::Get().ShowError = [this](QWidget*, const QString& message) {
            errors << message;
        };
        EditorServices::Get().ChooseColor = nullptr;
        EditorServices::Get().PageSetupDialog = nullptr;
        EditorServices::Get().PrintDialog = nullptr;
        app->FindString.clear();
        app->ReplaceString.clear();
        app->PageSetupSettings.clear();
        app->LastSelectColor = QColor(0, 0, 0);
        hooks.SetPreview = [this] { ++previews; };
        MakeEditor();
    }

    void MakeEditor() {
        editor = new QWidget;
        editor->resize(600, 400);
        auto* layout = new QVBoxLayout(editor);
        body = new MarkdownTextArea(editor);
        more = new MarkdownTextArea(editor);
        layout->addWidget(body);
        layout->addWidget(more);
        // An editor's bar: the Markdown menu and its keys.
        app->SetWindowRole(editor, WindowRole::Editor);
        app->BuildMenuBar(editor);
        editing = new MarkdownEditing(editor, body, more, hooks);
        editing->AddMenuHandlers(editor);
        app->AddWindowMenuItem(editor);
        app->ActiveWin = editor;
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        body->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == body; }))
            << "the body area never took the focus";
    }

    void TearDown() override {
        WindowMenu()->RemoveAll();
        delete editor.data();
        EditorServices::Reset();
        // Objects handed to deleteLater wait for an event loop, and none is running here; sending
        // the deferred deletes frees them before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Sets an area's text and selection, written as "ab{cd}ef" or "ab|cd".
    static void Put(QPlainTextEdit* area, const QString& marked) {
        QString text;
        // The marks are not copied, so text.size() is already the offset in the plain text:
        // "ab{cd}ef" gives start 2 and length 4 - 2 = 2, while "ab|cd" gives start 2 and length 0.
        int start = 0, length = 0;
        for (const QChar c : marked) {
            if (c == QChar('|') || c == QChar('{'))
                start = int(text.size());
            else if (c == QChar('}'))
                length = int(text.size()) - start;
            else
                text += c;
        }
        area->setPlainText(text);
        QTextCursor cursor(area->document());
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
    }
    static QString Show(const QPlainTextEdit* area) {
        const EditCommands::TextState s = MarkdownEditing::State(area);
        QString out = s.Text;
        if (s.SelLength == 0)
            return out.insert(s.SelStart, QChar('|'));
        // The closing mark goes in first, since inserting the opening one would shift the later
        // offset: "abcdef" with 2 and 2 becomes "abcd}ef", then "ab{cd}ef".
        out.insert(s.SelStart + s.SelLength, QChar('}'));
        return out.insert(s.SelStart, QChar('{'));
    }
};
