// A call made once after the events waiting now have been handled, however often it is asked for.
#pragma once

#include <QObject>

#include <functional>

// Runs its function from the event queue, right after the event that asked for it: a caller that
// is inside a handler (a key press, a selection change, a screen reader's press) returns first,
// and several requests before the call runs make one call. It belongs to its parent, and a call
// that has not run yet goes with it.
class DeferredCall final : public QObject
{
public:
    DeferredCall(std::function<void()> call, QObject* parent);

    // Asks for the call; while one is waiting, nothing more.
    void request();
    // Drops the waiting call, if any: a caller that has just done the work itself needs no other.
    void cancel() { m_pending = false; }
    bool isPending() const { return m_pending; }

private:
    void runIfPending();

    std::function<void()> m_call;
    bool m_pending = false;
};
