#pragma once

#include "dialogs/InsertionEditor.h"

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
    void SetChildWindow(QWidget* window) override {
        ChildWindow = window;
        ++ChildWindowSets;
    }
    void RefreshPreview() override { ++Previews; }
};
