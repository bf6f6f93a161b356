#pragma once

#include "dialogs/DialogServices.h"
#include "dialogs/InsertionEditor.h"
#include "tests/support/AppTestSupport.h"

#include <QCoreApplication>

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>
#include <QWidget>

// An entry editor as the insertion dialogs see it: a window with one text
// area, and a record of the snapshots, child windows and previews.
class StandInEditor : public InsertionEditor {
public:
    StandInEditor() {
        Window.resize(600, 400);
        Area.resize(600, 400);
    }

    QWidget Window;
    QPlainTextEdit Area{&Window};
    bool HasArea = true;
    int BlogID = 1;
    QStringList Snapshots; // the area's text at each snapshot
    QWidget* ChildWindow = nullptr;
    int ChildWindowSets = 0;
    int Previews = 0;

    void SetText(const QString& text, int start = 0, int length = 0) {
        Area.setPlainText(text);
        QTextCursor cursor = Area.textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        Area.setTextCursor(cursor);
    }

    QWidget* EditorWindow() override { return &Window; }
    int EntryBlogID() const override { return BlogID; }
    bool EditorAction() override {
        if (!HasArea)
            return false;
        Snapshots << Area.toPlainText();
        return true;
    }
    bool ReplaceSelection(const QString& text) override {
        if (!HasArea)
            return false;
        QTextCursor cursor = Area.textCursor();
        cursor.insertText(text);
        Area.setTextCursor(cursor);
        return true;
    }
    AroundSelection TextAroundSelection() const override {
        if (!HasArea)
            return {};
        const QTextCursor cursor = Area.textCursor();
        const QString text = Area.toPlainText();
        return {text.left(cursor.selectionStart()), text.mid(cursor.selectionEnd())};
    }
    void SetChildWindow(QWidget* window) override {
        ChildWindow = window;
        ++ChildWindowSets;
    }
    void RefreshPreview() override { ++Previews; }
};

// The base of the dialog suites: the App, a shown stand-in editor, and the
// dialogs' beeps counted.
class DialogTest : public AppTestSupport::WindowTest {
protected:
    StandInEditor editor;
    int beeps = 0;

    void SetUp() override {
        WindowTest::SetUp();
        DialogServices::SetBeep([this] { ++beeps; });
        editor.Window.show();
    }
    void TearDown() override {
        DialogServices::SetBeep(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
