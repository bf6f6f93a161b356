#include "app/App.h"

#include <QTimer>

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("VORN"));
    setOrganizationName(QStringLiteral("VORN"));
    setApplicationVersion(QStringLiteral("1.0.0"));
    setQuitOnLastWindowClosed(false);
    QTimer::singleShot(0, this, [this] { Event_Open(); });
}

App::~App() = default;

void App::Event_Open() {}

class App* App() { return qobject_cast<class App*>(QCoreApplication::instance()); }
