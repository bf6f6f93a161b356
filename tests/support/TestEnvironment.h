#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Gives the test program its own configuration, cache and data folders (a
// temporary folder, removed at exit), the machine's data folders without their
// applications (so no file type has an application but those a test
// registers), and offscreen widgets, so no test touches a real user's files,
// leans on the machine's desktop or needs a display. It also turns on the
// guard that ends the program at an HTTP exchange on the windows' thread
// (dataapi/HttpExchange.h), and points VORN's helper programs at the ones the
// build assembled (the test programs do not run beside them). Call before any
// QCoreApplication exists.
namespace TestEnvironment {
void Prepare();
// The temporary folder that holds the private config and cache folders.
QString Root();
// XDG_DATA_DIRS as Prepare set it: the machine's MIME database, icons and
// themes without applications. A test that registers applications puts its
// own folder before these.
QString SystemDataFolders();
} // namespace TestEnvironment

// Sets an environment variable for one scope, and puts the old value back. A
// null value unsets it.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QByteArray& value)
        : mName(name), mHad(qEnvironmentVariableIsSet(name)), mOld(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentValue() {
        if (mHad)
            qputenv(mName, mOld);
        else
            qunsetenv(mName);
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* mName;
    bool mHad;
    QByteArray mOld;
};
