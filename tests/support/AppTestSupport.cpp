/*
 * Lets a test steer the application's single App object from outside. Steps registered by static
 * objects wait in one list until the main runs them. The prompt and clock classes each place a
 * lambda in App's TestHooks when built and empty that hook when destroyed, so a second object of
 * the same kind replaces the first one's hook. The free functions write connection or editor state
 * straight into the App fields.
 */
#include "tests/support/AppTestSupport.h"

#include "app/MenuBar.h"
#include "settings/SettingsStore.h"
#include "tests/support/StandInServer.h"

#include <utility>

namespace AppTestSupport {

namespace {
// A function-local static is built on first use, so registrations from static objects in other
// source files find a ready list whatever their initialisation order.
QList<std::function<void()>>& Steps() {
    static QList<std::function<void()>> steps;
    return steps;
}
} // namespace

AtStart::AtStart(std::function<void()> step) {
    Steps().append(std::move(step));
}

void RunAtStartSteps() {
    for (const std::function<void()>& step : Steps())
        step();
}

PromptAnswerer::PromptAnswerer(const QString& answer) : Answer(answer) {
    // The lambda reads Answer at each request, so a test can change the reply between two boxes.
    App()->TestHooks.PromptSeam = [this](const MsgBoxRequest& request) {
        Requests.append(request);
        return Answer;
    };
}

PromptAnswerer::~PromptAnswerer() {
    // The `class` keyword is needed because the function App hides the type's name.
    if (class App* app = App())
        app->TestHooks.PromptSeam = nullptr;
}

QStringList PromptAnswerer::Messages() const {
    QStringList messages;
    for (const MsgBoxRequest& request : Requests)
        messages.append(request.Message);
    return messages;
}

FixedClock::FixedClock(const QDateTime& now) : mNow(now) {
    App()->TestHooks.Clock = [this] { return mNow; };
}

FixedClock::~FixedClock() {
    if (class App* app = App())
        app->TestHooks.Clock = nullptr;
}

void ConnectTo(class App& app, const StandInServer& server, const QString& user,
               const QString& password, const QString& version) {
    // The endpoint is joined first and then split, so CGIPath and DataAPIScript always derive from
    // the Endpoint stored beside them.
    app.Endpoint = server.CGIPath() + StandInServer::Script();
    SettingsStore::SplitEndpoint(app.Endpoint, app.CGIPath, app.DataAPIScript);
    app.Username = user;
    app.Password = password;
    app.APIVersion = version;
}

QJsonObject EditorSettingsFor(const StandInServer& server, int site, const QString& endpoint) {
    return QJsonObject{{"Username", "melody"},        {"Password", "secret"},
                       {"CGIPath", server.CGIPath()}, {"DataAPIScript", StandInServer::Script()},
                       {"APIVersion", "v2"},          {"BlogID", QString::number(site)},
                       {"Endpoint", endpoint}};
}

void ForgetEditors(class App& app) {
    WindowMenu()->RemoveAll();
    app.ActiveWin = nullptr;
    app.ActiveWindow = nullptr;
    app.IsInEditEntry = false;
    app.IsActiveEditorSaveChanged = false;
}

} // namespace AppTestSupport
