#include "app/AppMain.h"

#include "app/App.h"
#include "app/SingleInstance.h"

#include <QFileInfo>
#include <QStringList>

int AppMain(int& argc, char** argv, void (*registerWindowLibraries)()) {
    class App app(argc, argv);

    QStringList files;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files.append(QFileInfo(arguments.at(i)).absoluteFilePath());

    // A VORN of this user and settings folder runs already: it takes the files
    // (without files: re-opens) and this launch ends.
    if (SingleInstance::SendToRunning(files))
        return 0;
    SingleInstance instance;
    instance.Listen();
    app.SetSingleInstance(&instance);

    // Test and benchmark hooks: quit through the normal quit steps once
    // started; report when the first window is on screen.
    app.TestHooks.QuitAfterStartup = qEnvironmentVariableIntValue("VORN_QUIT_AFTER_STARTUP") == 1;
    app.TestHooks.ReportFirstWindow = qEnvironmentVariableIntValue("VORN_REPORT_FIRST_WINDOW") == 1;

    registerWindowLibraries();
    app.Start(files);
    return app.exec();
}
