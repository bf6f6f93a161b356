/*
 * Gives tests of the application core a known starting state on the one shared application object,
 * plus helpers for windows, menus and settings files. SetUp() empties the preferences folder and
 * resets the application's fields, so a test writes its settings files and sets its entry points
 * after that. Windows made through MakeWindow() belong to the fixture, and TearDown() deletes
 * them.
 */
#pragma once

#include "app/App.h"
#include "app/MenuBar.h"
#include "settings/FileHelpers.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/TestFiles.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// A window that stands in for one of the real ones: it can refuse to close,
// and it counts its closes.
class StandInWindow : public QWidget {
public:
    explicit StandInWindow(const QString& title = QString()) { setWindowTitle(title); }
    bool RefuseClose = false;
    int Closes = 0;
    // Runs after Closes has gone up, so the callback already sees the new count; a refused close
    // does not reach it.
    std::function<void()> OnClose;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (RefuseClose) {
            // An ignored close event leaves the window open and makes close() return false. The
            // early return keeps Closes to accepted closes: two refusals and one success give 1.
            event->ignore();
            return;
        }
        ++Closes;
        if (OnClose)
            OnClose();
        event->accept();
    }
};

// Every test starts from a quiet application object: no windows, no entry
// points, an empty preferences folder and message boxes answered by a seam.
class AppTest : public AppTestSupport::WindowTest {
protected:
    // QPointer entries turn null when a test destroys a window itself, so TearDown() does not
    // delete it twice.
    QList<QPointer<QWidget>> windows;
    // A reference, not a copy: assigning to it changes what the seam reads.
    QString& answer = seam.Answer; // the caption the seam "presses"; empty presses nothing

    void SetUp() override {
        WindowTest::SetUp();
        app->EntryPoints = AppEntryPoints();
        QDir(SettingsStore::PreferencesFolder()).removeRecursively();
        // Carries out pending deleteLater() calls now, before the fields below are reset, so that
        // a destructor changing one of them cannot affect the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app->AppOpened = false;
        app->AppOpenDocument = false;
        app->Quitting = false;
        app->CreateNewEntry = QStringLiteral("false");
        app->PanelVisible = false;
        app->Username.clear();
        app->Password.clear();
        app->Endpoint.clear();
        app->CGIPath.clear();
        app->BlogID = QStringLiteral("1");
        app->PropertiesWindows.clear();
        app->LinkInsertAsHTML = false;
        app->ImageInsertAsHTML = false;
    }

    void TearDown() override {
        for (const QPointer<QWidget>& window : windows)
            delete window.data();
        windows.clear();
        // Windows the fixture does not own are only hidden here; those already waiting for
        // deletion go with the posted events below.
        for (QWidget* widget : QApplication::topLevelWidgets())
            widget->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // W needs a constructor taking the title. The pointer stays valid until TearDown() unless the
    // test destroys the window first.
    template <typename W = StandInWindow> W* MakeWindow(const QString& title = QString()) {
        auto* window = new W(title);
        windows.append(window);
        return window;
    }

    // Shows a window and waits until it is the active one.
    void Activate(QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
        // Activation is granted by the window system some time after the request, hence the wait.
        // A failure here leaves only this helper, so the calling test runs on unless it checks for
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // The names of the items a window's menu bar carries, at any depth; with
    // `shown` only those a user sees (a hidden menu hides what it holds).
    static QStringList BarItems(const QWidget* window, bool shown) {
        QStringList names;
        // A std::function because the lambda calls itself for submenus. Names come depth first, a
        // menu before its items: a visible File holding New and a hidden Edit holding Cut give
        // File, New with `shown`, and File, New, Edit, Cut without it.
        std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
            for (QAction* action : actions) {
                if (shown && !action->isVisible())
                    continue;
                if (QMenu* menu = action->menu()) {
                    // A submenu is listed under the name of its QMenu, not that of the action that
                    // opens it.
                    names.append(menu->objectName());
                    walk(menu->actions());
                } else {
                    names.append(action->objectName());
                }
            }
        };
        // A window without a menu bar gives an empty list.
        if (const auto* bar = window->findChild<QMenuBar*>())
            walk(bar->actions());
        return names;
    }

    static QString Prefs(const QString& name) { return SettingsStore::GetPreferencesFile(name); }
    static QByteArray ReadBytes(const QString& path) { return TestFiles::Read(path); }
    static void WriteBytes(const QString& path, const QByteArray& bytes) {
        TestFiles::Write(path, bytes);
    }

    // A complete main settings file of the current format.
    static void WriteMainSettings(const QString& createNewEntry) {
        QJsonObject o;
        const char* keys[] = {"Username",
                              "Password",
                              "APIVersion",
                              "BlogID",
                              "Extensions",
                              "ConvertFrom",
                              "ConvertTo",
                              "Reduction",
                              "ReductionSize",
                              "ReductionDim",
                              "Thumbnail",
                              "ThumbnailSize",
                              "ThumbnailDim",
                              "autoRenameIfExists",
                              "normalizeOrientation",
                              "CaptureFormat",
                              "CaptureMode",
                              "CaptureBasename",
                              "CaptureAddTS",
                              "AdminCGI",
                              "CaptureWithDontShadow",
                              "ThumbnailSquare",
                              "PDFThumbnail",
                              "PDFThumbnailSize",
                              "PDFThumbnailDim",
                              "PDFConvertTo",
                              "PDFThumbnailSquare",
                              "UploadWithEntry",
                              "TextFormat",
                              "SaveFileExtension",
                              "DefaultStatus",
                              "DeployTextFormat",
                              "FontName",
                              "FontSize",
                              "CaptureHideMe",
                              "ShowMetadata",
                              "EmptyElementSuffix"};
        // Gives each key an empty string first, because a missing required key makes the settings
        // reader reset everything. The inserts below add further keys and replace the empty BlogID
        // with "1", as insert() overwrites an existing member.
        for (const char* key : keys)
            o.insert(QString::fromLatin1(key), QString());
        o.insert(QStringLiteral("Endpoint"), QStringLiteral("http://127.0.0.1/mt/mt-data-api.cgi"));
        o.insert(QStringLiteral("BlogID"), QStringLiteral("1"));
        o.insert(QStringLiteral("CreateNewEntry"), createNewEntry);
        o.insert(QStringLiteral("MetaDataTabIndex"), QStringLiteral("3"));
        // Marks the file as the current format; without this key the reader takes it for an older
        // one and asks whether to save again.
        o.insert(QStringLiteral("PassEncrypt"), 1);
        WriteBytes(Prefs(QStringLiteral("vorn.preferences")),
                   QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
};
