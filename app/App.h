#pragma once

#include "settings/AppSettings.h"
#include "texts/AppTexts.h"

#include <QApplication>

// The program's single application object: the settings as properties, the
// shared helpers and the window bookkeeping. Windows reach it through App().
class App : public QApplication, public AppTexts, public AppSettings {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // The application's open event: runs once the event loop has started.
    void Event_Open();
};

// The running application object; nil when none is running or it is not an App.
class App* App();
