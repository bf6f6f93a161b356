#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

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
// - while any call runs, user input waits: keys, mouse buttons and moves,
//   wheels, shortcuts, drops and the window manager's close are dropped for
//   every window of the application (as they are for windows under a modal
//   one), while repaints, timers and busy indicators go on; a window that
//   code closes (close(), the application's quit) closes all the same. Input is let
//   through again before `done` runs, so a message box it shows can be
//   answered. Events that code sends to a widget itself are not user input
//   and pass (spontaneous() false), except shortcuts and context menus, which
//   only the user's keys and clicks make;
// - the worker is a detached one (DetachedThreads): closing a window never
//   waits for it, and the application's teardown does. Every wait inside the
//   work must end by itself (the client's time-outs and deadlines), so the
//   teardown does too;
// - a work that throws gives `done` a default-made result.
// On a worker thread there is no window to keep responsive: call the blocking
// API directly there.
namespace OffThreadCall {

namespace Detail {
void BeginWaiting();
void EndWaiting();
void StartWorker(std::function<void()> work);
} // namespace Detail

// True while at least one call runs (user input waits).
bool Waiting();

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
    if (holdInput)
        BeginWaiting();
    StartWorker([state, holdInput] {
        try {
            state->Outcome = state->Task();
        } catch (...) {
            state->Outcome = Result{};
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, holdInput] {
                if (holdInput)
                    EndWaiting();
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

// The same with no input held anywhere: the caller disables what must wait
// (its own controls) and every window goes on taking keys and clicks.
template <class Receiver, class Work, class Done>
void RunAlongside(Receiver* receiver, Work work, Done done) {
    Detail::Start(receiver, std::move(work), std::move(done), false);
}

} // namespace OffThreadCall
