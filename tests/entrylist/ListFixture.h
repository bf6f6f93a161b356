#pragma once

#include "app/App.h"
#include "editor/EditEntry.h"
#include "entrylist/EntryListWindow.h"
#include "tests/support/AppTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

// The entry list of one blog, opened as Panels > List Entries opens it (its
// first page is loading when this returns).
inline EntryListWindow* OpenListOf(int site, const QString& blogName = QStringLiteral("My Blog")) {
    class App* app = App();
    EntryListRequest request;
    request.Title = QStringLiteral("List Entries - ") + blogName;
    request.BlogID = site;
    request.BlogName = blogName;
    request.EndPoint = app->Endpoint;
    app->EntryPoints.OpenEntryList(request);
    EntryListWindow* list = EntryListWindow::Existing();
    EXPECT_NE(list, nullptr);
    return list;
}

using AppTestSupport::WaitForReplies;

// The entry list of one blog, opened with its first page loaded.
inline EntryListWindow* OpenLoadedListOf(int site) {
    EntryListWindow* list = OpenListOf(site);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->InThread; }, 20000));
    WaitForReplies();
    return list;
}

// Deletes the editors a test opened, without their close questions: nothing
// in them is to be saved.
inline void DropEditors() {
    class App* app = App();
    for (QWidget* editor : app->ListedEditors()) {
        if (auto* entry = qobject_cast<EditEntry*>(editor))
            entry->SaveChanges = entry->SaveChangesOnline = entry->SyncOnline = false;
        delete editor;
    }
    AppTestSupport::ForgetEditors(*app);
}
