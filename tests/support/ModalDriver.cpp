// Answering modal windows and message boxes while they are open: timers that look for them.
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

// The pollers still waiting.
QList<QPointer<QTimer>> WaitingPollers;

void NoteBox(QMessageBox* box, BoxSeen* seen)
{
    seen->shown = true;
    seen->text = box->text();
    seen->title = box->windowTitle();
    seen->icon = box->icon();
    seen->hasOwner = box->parentWidget() != nullptr;
    seen->staysOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    seen->modality = box->windowModality();
    for (QAbstractButton* button : box->buttons()) {
        seen->buttons << button->text();
    }
    if (box->defaultButton() != nullptr) {
        seen->defaultButton = box->defaultButton()->text();
    }
}

void Give(QMessageBox* box, Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        box->button(QMessageBox::Ok)->click();
        break;
    case Answer::Cancel:
        box->button(QMessageBox::Cancel)->click();
        break;
    case Answer::Escape:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    case Answer::CloseBox:
        box->close();
        break;
    }
}

} // namespace

void WhenModalOpens(const std::function<bool(QWidget*)>& match,
                    const std::function<void(QWidget*)>& act, bool* opened, int timeoutMs)
{
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    poll->setInterval(5);
    WaitingPollers << poll;
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible() && match(modal)) {
            poll->stop();
            poll->deleteLater();
            if (opened != nullptr) {
                *opened = true;
            }
            QPointer<QWidget> guard(modal);
            act(modal);
            if (guard && guard->isVisible()) {
                guard->close();
            }
        } else if (clock->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

void AnswerNextBox(BoxSeen* seen, Answer answer, const std::function<void()>& beforeAnswer)
{
    WhenModalOpens([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                   [=](QWidget* w) {
                       auto* box = static_cast<QMessageBox*>(w);
                       NoteBox(box, seen);
                       if (beforeAnswer) {
                           beforeAnswer();
                       }
                       Give(box, answer);
                   });
}

bool NoModalOpensDuring(const std::function<void()>& act)
{
    bool opened = false;
    WhenModalOpens([](QWidget*) { return true; }, [](QWidget*) {}, &opened, 500);
    act();
    QTest::qWait(600);
    return !opened;
}

void StopWaitingForModals()
{
    for (const QPointer<QTimer>& poller : std::as_const(WaitingPollers)) {
        delete poller.data();
    }
    WaitingPollers.clear();
}
