// A call made once after the events waiting now have been handled, however often it is asked for.
#include "shell/DeferredCall.h"

#include <utility>

DeferredCall::DeferredCall(std::function<void()> call, QObject* parent)
    : QObject(parent), m_call(std::move(call))
{}

void DeferredCall::request()
{
    if (m_pending) {
        return;
    }
    m_pending = true;
    // A queued call to this object: it is dropped with the object, and it comes after the events
    // that are waiting now.
    QMetaObject::invokeMethod(this, &DeferredCall::runIfPending, Qt::QueuedConnection);
}

void DeferredCall::runIfPending()
{
    if (!m_pending) {
        return; // cancelled, or run already by an earlier queued call
    }
    m_pending = false;
    m_call();
}
