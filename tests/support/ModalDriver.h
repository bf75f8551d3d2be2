// Answering modal windows and message boxes from inside their own event loops: a test arranges
// the answer first, then does what opens the window, and looks afterwards at what it showed.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Runs `act` on the next modal widget that `match` accepts, once it is open, and closes that
// widget afterwards if `act` left it open (a failed check inside `act` must not leave the
// test hanging in a modal loop). `opened` is set when it was found in time.
void WhenModalOpens(const std::function<bool(QWidget*)>& match,
                    const std::function<void(QWidget*)>& act, bool* opened = nullptr,
                    int timeoutMs = 10000);

// What a message box showed.
struct BoxSeen
{
    bool shown = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool hasOwner = true;
    bool staysOnTop = false;
    Qt::WindowModality modality = Qt::NonModal;
    QStringList buttons;
    QString defaultButton;
};

// How a message box is answered: one of its buttons, the Esc key, or its title bar's close box.
enum class Answer { Ok, Cancel, Escape, CloseBox };

// Answers the next message box, noting what it showed. `beforeAnswer` runs while the box is
// still open: whatever it arranges is in place when the answer's consequences follow.
void AnswerNextBox(BoxSeen* seen, Answer answer = Answer::Ok,
                   const std::function<void()>& beforeAnswer = {});

// Runs `act` and waits a little more than half a second after it; true when no modal window
// opened meanwhile.
bool NoModalOpensDuring(const std::function<void()>& act);

// Stops whatever is still waiting for a modal window, so that none answers a window of the
// next test; for each test's cleanup.
void StopWaitingForModals();
