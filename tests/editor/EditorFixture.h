#pragma once

#include "app/App.h"
#include "app/MenuBar.h"
#include "editor/EditEntry.h"
#include "editor/EntryEditors.h"
#include "editor/Register.h"
#include "tests/app/AppFixture.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

// Every editor test starts from the application fixture's quiet application
// with the editor's entry points filled, as the program has them.
class EditorTest : public AppTest {
protected:
    QList<QPointer<EditEntry>> editors;

    void SetUp() override {
        AppTest::SetUp();
        RegisterEditorWindow();
        EntryEditors::ForgetBlogClocks();
        app->Endpoint = QStringLiteral("http://127.0.0.1/mt/mt-data-api.cgi");
        app->CurrentSetting = QJsonObject{{"Endpoint", app->Endpoint}, {"AdminCGI", "mt.cgi"}};
    }

    void TearDown() override {
        for (const QPointer<EditEntry>& editor : editors)
            delete editor.data();
        editors.clear();
        AppTest::TearDown();
    }

    EditEntry* MakeEditor() {
        auto* editor = new EditEntry();
        editors.append(editor);
        return editor;
    }
};
