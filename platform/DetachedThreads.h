#pragma once

class QThread;

// Worker threads that no window waits for. A window closed during its load
// lets the worker run on and drops the late reply, so closing never blocks.
// Such a worker must still end before the application object goes: it posts
// its result to the application, and the network manager it makes reads the
// application's state. Start keeps every worker it is given until that
// worker finishes, and the application's teardown (QCoreApplication's
// destructor) waits for the ones still running; each of them ends on its
// own, at the latest at its exchange's deadline. The program's end does not
// wait that long: it ends their exchanges first (EndEveryExchange in
// dataapi/HttpExchange.h) and then waits here.
namespace DetachedThreads {

// Starts the worker; it is deleted (on its owner's thread) once finished.
void Start(QThread* worker);

// Blocks until every worker given to Start has finished. Runs by itself in
// the application's teardown; callable earlier.
void WaitForAll();

} // namespace DetachedThreads
