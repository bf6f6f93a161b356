#pragma once

#include <QProcess>
#include <QString>

#include <memory>

// A run of VORN of a test's own, for what must hold across the end of the
// process: the test program starts itself again with the child's test
// (RestartChild.Deploy) and these orders in the environment. The child opens
// the document in an editor of a blog and deploys it: with Step "first" it
// then waits to be killed; with "answered" it waits for the deploy's answer,
// leaves the document as it was (unsaved), writes the file AnsweredMark()
// names and then waits to be killed; with "again" it answers "Update It" to
// the question about an entry found, waits for the end of the deploy and
// fails (exit code 1) unless the deploy completed and left no record behind.
namespace RestartChild {

struct Orders {
    QString Step; // "first", "answered" or "again"
    QString CGIPath;
    QString User;
    QString Password;
    QString APIVersion;
    int Site = 0;
    QString Document;
    QString DataHome; // VORN's data folder, shared by the runs as by two runs of one user
};

// The file a child of the step "answered" writes once its deploy has been
// answered: the document's path with ".answered".
QString AnsweredMark(const Orders& orders);

// Starts the child; it has started when this returns a process.
std::unique_ptr<QProcess> Start(const Orders& orders);

} // namespace RestartChild
