#pragma once

#include <QString>

#include <string>

class DataApiClient;

// The loopback Movable Type server of the team's shared folder: the first
// "shared/realmt" found beside the repository or beside one of its parent
// folders (or the folder named by VORN_REALMT). Its up.sh builds and starts
// the server under ROOT, down.sh stops it.
//
// The server comes up once per program run, on first use, in a temporary ROOT
// on a free loopback port, and is stopped and its ROOT removed by Stop() (the
// test environment's tear-down). When the program ends any other way (an
// uncaught signal, a kill by CTest's time-out, a crash), a guard process
// started before the server notices that the program is gone and runs down.sh
// and removes ROOT, so nothing stays running and nothing stays on disk.
namespace RealServer {

enum class State {
    Missing, // no shared/realmt here or no root rights: the real-server cases skip
    Failed,  // shared/realmt is here but the server did not come up: they fail
    Running,
};

// Starts the server when this is the first call; later calls only report.
State Start();
// Why the server is missing or failed (one line, or up.sh's last lines);
// the second server's reason once the first runs.
QString Reason();
// A second server beside the first, of its own ROOT and port, with the same
// accounts and sites: for what must hold across a change of server. Brought
// up (after the first) by the first call, stopped with the first by Stop().
State StartSecond();
QString SecondCGIPath();
// What the second server has logged of the requests it had so far: one line
// per request, its request line (the query included) among them.
QString SecondAccessLog();
// http://127.0.0.1:<port>/cgi-bin/mt/ and http://127.0.0.1:<port>.
QString CGIPath();
QString Origin();
// The server's SQLite database (ROOT/db/mt.db), e.g. to read its activity log.
QString DatabaseFile();
// Stops the servers that Start() and StartSecond() brought up; harmless otherwise.
void Stop();
// Sets one directive of the running server's mt-config.cgi (an empty value
// takes it out again). Every CGI request reads the file afresh, so it holds
// from the next request on. False when no server is running.
bool SetDirective(const QString& name, const QString& value);

// Posts a published entry of format "markdown" on site 1 through `api` and
// reads its page back: the page's text, or empty with `why` saying what
// failed (the server's reply, or the page's status).
QString PublishMarkdownEntry(DataApiClient& api, const QString& title, const QString& basename,
                             const QString& body, std::string* why);

} // namespace RealServer

// The first line of a test that needs the server: it skips the test when the
// server is missing (Start() said why, once) and fails it when the server did
// not come up.
#define VORN_NEEDS_REAL_SERVER()                                                                   \
    do {                                                                                           \
        switch (RealServer::Start()) {                                                             \
        case RealServer::State::Missing:                                                           \
            GTEST_SKIP();                                                                          \
        case RealServer::State::Failed:                                                            \
            FAIL() << RealServer::Reason().toStdString();                                          \
        case RealServer::State::Running:                                                           \
            break;                                                                                 \
        }                                                                                          \
    } while (false)
