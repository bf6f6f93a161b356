#pragma once

#include "app/App.h"
#include "app/MenuBar.h"
#include "editor/EditEntry.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

// Every editor test starts from a quiet application: no editors, an empty
// Window menu, message boxes answered by a seam.
class EditorTest : public ::testing::Test {
protected:
    class App* app = App();
    QList<QPointer<EditEntry>> editors;
    QList<MsgBoxRequest> prompts;

    void SetUp() override {
        ASSERT_NE(app, nullptr);
        prompts.clear();
        app->TestHooks.PromptSeam = [this](const MsgBoxRequest& request) {
            prompts.append(request);
            return QString();
        };
        WIndowMenu()->RemoveAll();
        app->ActiveWin = nullptr;
        app->ActiveWIndow = nullptr;
        app->IsInEditEntry = false;
        app->IsActiveEditorSaveChanged = false;
    }

    void TearDown() override {
        for (const QPointer<EditEntry>& editor : editors)
            delete editor.data();
        editors.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    EditEntry* MakeEditor() {
        auto* editor = new EditEntry();
        editors.append(editor);
        return editor;
    }
};
