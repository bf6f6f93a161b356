#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

class QWidget;

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// A request that a window makes on the GUI thread, without waiting in a
// nested event loop there. Run gives `work` (a blocking call: the Data API
// client's requests, a page fetch) to a worker thread of its own and returns
// at once; when the work is done, `done` gets its result on the GUI thread by
// a queued call. Guarantees:
// - `done` runs only while `receiver` still exists (it is held by QPointer):
//   a window closed and deleted meanwhile never hears of the result, and the
//   work's outcome is dropped;
// - no handler of ours runs inside the wait: the handler that started the
//   call returns to the application's own event loop, so a reply, a timer or
//   a close delivered meanwhile meets a window that is not in the middle of
//   anything. The flow goes on in `done`, which must look afresh at the
//   window's state rather than at what it was when the call began;
// - while a call runs, the user input of the receiver's window waits: keys,
//   mouse buttons and moves, wheels, shortcuts, drops and the window
//   manager's close are dropped for that window (as they are for a window
//   under a modal one), while repaints, timers and busy indicators go on;
//   every other window takes its input as ever, and a key is only ever
//   delivered to the window it was typed into (nothing is held back to be
//   delivered later). A receiver that is no widget holds no input. A window
//   that code closes (close(), the application's quit) closes all the same.
//   Input is let through again before `done` runs, so a message box it shows
//   can be answered. Events that code sends to a widget itself are not user
//   input and pass (spontaneous() false), except shortcuts and context menus,
//   which only the user's keys and clicks make;
// - the worker is a detached one (DetachedThreads): closing a window never
//   waits for it, and the application's teardown does. Every wait inside the
//   work must end by itself (the client's time-outs and deadlines), so the
//   teardown does too;
// - a work that throws gives `done` a default-made result.
// On a worker thread there is no window to keep responsive: call the blocking
// API directly there.
namespace OffThreadCall {

namespace Detail {
// Holds the input of the receiver's window; the ticket lets it go.
int BeginWaiting(QObject* receiver);
void EndWaiting(int ticket);
void StartWorker(std::function<void()> work);
} // namespace Detail

// True while at least one call runs.
bool Waiting();
// True while a call holds the input of `window` (a top-level widget).
bool Holds(const QWidget* window);

namespace Detail {
template <class Receiver, class Work, class Done>
void Start(Receiver* receiver, Work work, Done done, bool holdInput) {
    using Result = std::decay_t<std::invoke_result_t<Work&>>;
    static_assert(std::is_default_constructible_v<Result>,
                  "a work that throws gives a default-made result");
    static_assert(std::is_base_of_v<QObject, Receiver>, "the receiver is held by QPointer");
    struct State {
        QPointer<Receiver> Target;
        Work Task;
        Done Then;
        Result Outcome{};
    };
    auto state = std::make_shared<State>(State{receiver, std::move(work), std::move(done)});
    // Ticket 0 is none: EndWaiting lets nothing go for it.
    const int ticket = holdInput ? BeginWaiting(receiver) : 0;
    StartWorker([state, ticket] {
        try {
            state->Outcome = state->Task();
        } catch (...) {
            state->Outcome = Result{};
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, ticket] {
                EndWaiting(ticket);
                if (state->Target)
                    state->Then(std::move(state->Outcome));
            },
            Qt::QueuedConnection);
    });
}
} // namespace Detail

template <class Receiver, class Work, class Done>
void Run(Receiver* receiver, Work work, Done done) {
    Detail::Start(receiver, std::move(work), std::move(done), true);
}

// The same with no input held at all, not even the receiver's window's: the
// caller disables what must wait (its own controls).
template <class Receiver, class Work, class Done>
void RunAlongside(Receiver* receiver, Work work, Done done) {
    Detail::Start(receiver, std::move(work), std::move(done), false);
}

} // namespace OffThreadCall
