/*
 * Connects the application and the upload engine to the settings window through callbacks, so that
 * neither has to hold a pointer to it. The application's entry points open the window, queue files
 * in it or reset its progress. The engine's feedback goes to the settings window while one exists
 * and otherwise to the separate progress window, if there is one. The window is looked up anew at
 * each call, so it may come and go between calls.
 */
#include "preferences/Register.h"

#include "app/App.h"
#include "preferences/Preferences.h"
#include "preferences/UploadProgressWindow.h"
#include "uploads/UploadEngine.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>

#include "texts/Pictures.h"

void RegisterPreferencesWindow() {
    // The word "class" is needed because the function App() hides the type of the same name.
    class App* app = App();
    if (!app) {
        return;
    }
    app->EntryPoints.PreferencesInstance = [] { return Preferences::Instance(); };
    app->EntryPoints.PreferencesExisting = [] { return Preferences::Existing(); };
    app->EntryPoints.QueueUpload = [](const QString& path, bool createEntry) {
        Preferences* window = Preferences::Instance();
        if (!window)
            return;
        // The path has to be in the list before the start, so that the run finds it there.
        window->DroppedItems.append(QFileInfo(path));
        // The flag is raised but not lowered here: queuing one file with an entry and then another
        // without leaves the request for an entry standing.
        window->UploadDroppedItems()->start();
        if (createEntry)
            window->CreateEntry = true;
    };
    app->EntryPoints.ShowPreferencesPanel = [](const QString& panel) {
        Preferences* window = Preferences::Instance();
        if (!window)
            return;
        window->SetPanel(panel);
        window->show();
        window->raise();
        window->activateWindow();
    };
    app->EntryPoints.PreferencesResetProgress = [] {
        if (Preferences* window = Preferences::Existing()) {
            window->AuthProgressBar()->setVisible(false);
            window->BlogsProgressBar()->setVisible(false);
            // A run under way is not the error's to end: it ends itself and
            // keeps what it has sent.
            UploadEngine* engine = UploadEngine::Instance();
            // With no engine, or an idle one, the window's upload display is ended here with no
            // folder and blog "0".
            if (!engine || !engine->Running())
                window->EndUpload(QString(), QStringLiteral("0"));
        }
    };
    app->EntryPoints.BeginUpload = [app] {
        // While the panel is meant to stay hidden, an upload must not bring it up: the window is
        // hidden, the choice is written to the preferences and no progress controls are touched.
        if (!app->PanelVisible) {
            if (Preferences* window = Preferences::Instance())
                window->hide();
            app->WritePanelPrefs(false);
            return;
        }
        Preferences* window = Preferences::Existing();
        // The progress controls are shown just when the window exists and has its upload panel in
        // front; on another panel this does nothing.
        if (!window || window->PreferencesPanel()->currentIndex() != Preferences::kPanelUpload)
            return;
        window->UploadProgress()->setVisible(true);
        window->UploadProgressWheel()->setVisible(true);
        window->UploadStatusLabel()->setVisible(true);
    };

    // The settings window shows the upload engine's feedback while it exists.
    if (UploadEngine* engine = UploadEngine::Instance()) {
        // The callbacks capture no window, so closing the settings window during a run moves the
        // feedback to the separate window at the next call instead of leaving a dangling pointer.
        UploadEngine::Host host;
        // Without the settings window, the display apart alone.
        host.SetStatus = [](const QString& text) {
            if (Preferences* window = Preferences::Existing())
                window->ShowUploadStatus(text);
            else if (UploadProgressWindow* apart = UploadProgressWindow::Existing())
                apart->SetStatus(text);
        };
        host.SetProgressMaximum = [](int maximum) {
            if (Preferences* window = Preferences::Existing())
                window->ShowUploadMaximum(maximum);
            else if (UploadProgressWindow* apart = UploadProgressWindow::Existing())
                apart->SetProgressMaximum(maximum);
        };
        host.SetProgressValue = [](int value) {
            if (Preferences* window = Preferences::Existing())
                window->ShowUploadValue(value);
            else if (UploadProgressWindow* apart = UploadProgressWindow::Existing())
                apart->SetProgressValue(value);
        };
        host.UploadsDone = [] {
            if (UploadProgressWindow* apart = UploadProgressWindow::Existing())
                apart->End();
        };
        // A settings window that exists while the panel is marked hidden is not in use, and gives
        // null just as a missing one does.
        host.SettingsWindowInUse = [app]() -> QWidget* {
            return app->PanelVisible ? Preferences::Existing() : nullptr;
        };
        host.EndUpload = [](const QString& folder, const QString& blogID) {
            if (Preferences* window = Preferences::Existing()) {
                window->EndUpload(folder, blogID);
                return;
            }
            // Without the settings window nobody else ends the run, so the engine's run state is
            // ended here first, then the separate window is put back to rest.
            UploadEngine::EndRunState(folder);
            if (UploadProgressWindow* apart = UploadProgressWindow::Existing())
                apart->End();
            // The icon is restored 800 ms later, and the picture is tested when the timer fires,
            // not when it is set. A null picture leaves the icon as it is.
            QTimer::singleShot(800, [] {
                if (!VornBox().isNull())
                    QGuiApplication::setWindowIcon(QIcon(VornBox()));
            });
        };
        // This runs once, at registration, so the engine must exist by then to get these
        // callbacks. The host is moved from and must not be used afterwards.
        engine->SetHost(std::move(host));
    }
}
