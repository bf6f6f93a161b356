#include "app/AppMain.h"

#include "app/App.h"
#include "app/SingleInstance.h"
#include "dataapi/HttpExchange.h"
#include "platform/DetachedThreads.h"
#include "platform/WebViewDrawing.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QThread>

#include <cstdio>

#include <unistd.h>

int AppMain(int& argc, char** argv, void (*registerWindowLibraries)()) {
    // The web engine will not start its sandbox for root and then stops the
    // whole program when an editor first shows its preview. Run as root there
    // is no sandbox to keep, so the engine runs without one; any other user
    // keeps it.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    class App app(argc, argv);

    QStringList files;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files.append(QFileInfo(arguments.at(i)).absoluteFilePath());

    // A VORN of this user and settings folder runs already, or starts at this
    // very moment: it takes the files (without files: re-opens) and this
    // launch ends.
    SingleInstance instance;
    instance.ListenDelayMs = qEnvironmentVariableIntValue("VORN_LISTEN_DELAY_MS");
    const SingleInstance::Claimed claimed = instance.Claim(files);
    switch (claimed) {
    case SingleInstance::Claimed::HandedOver:
        return 0;
    case SingleInstance::Claimed::HandedOverUnanswered:
    case SingleInstance::Claimed::NoAnswer: {
        // Said on the terminal, and in a box where there is a screen to show
        // it on. Files whole in the running VORN's socket wait there for it:
        // they open once it answers again, and this launch has done its job.
        const bool handedOver =
            !files.isEmpty() && claimed == SingleInstance::Claimed::HandedOverUnanswered;
        const QString message =
            handedOver ? app.kMessageHandedOverUnanswered() : app.kErrorAlreadyRunning();
        std::fprintf(stderr, "vorn: %s\n", message.toLocal8Bit().constData());
        std::fflush(stderr);
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            app.MessageBox(nullptr, message, false, QString(), QStringLiteral("OK"), QString(),
                           QString(), QStringLiteral("Caution"));
        return handedOver ? 0 : 1;
    }
    case SingleInstance::Claimed::First:
    case SingleInstance::Claimed::Alone:
        break;
    }
    app.SetSingleInstance(&instance);

    // Test and benchmark hooks: quit through the normal quit steps once
    // started; report when the first window is on screen.
    app.TestHooks.QuitAfterStartup = qEnvironmentVariableIntValue("VORN_QUIT_AFTER_STARTUP") == 1;
    app.TestHooks.ReportFirstWindow = qEnvironmentVariableIntValue("VORN_REPORT_FIRST_WINDOW") == 1;

    app.EndRequestsAtQuit = EndEveryExchange;
    WebViewDrawing::Choose();
    registerWindowLibraries();
    app.Start(files);
    const int status = app.exec();
    // The quit has closed the windows. What they or the start left waiting
    // on a server ends now rather than at its deadline, and the teardown
    // waits only for workers that are ending; until the process has ended
    // the settings folder stays this VORN's.
    instance.StopListeningUntilExit();
    EndEveryExchange();
    DetachedThreads::WaitForAll();
    // Tests: an end that takes its time (as on a slow machine).
    if (const int delay = qEnvironmentVariableIntValue("VORN_EXIT_DELAY_MS"); delay > 0)
        QThread::msleep(ulong(delay));
    return status;
}
