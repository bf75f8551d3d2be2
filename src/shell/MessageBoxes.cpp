// The program's message boxes: an OK box and an OK/Cancel question, in Chinese.
#include "shell/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>

namespace {

bool AnyWindowStaysOnTop()
{
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            return true;
        }
    }
    return false;
}

void ShowBox(QMessageBox& box)
{
    box.setWindowModality(Qt::ApplicationModal);
    // A box without an owner would open beneath a window that stays on top, where nobody sees
    // it while it blocks the whole program.
    if (AnyWindowStaysOnTop()) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    box.exec();
}

} // namespace

void ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    ShowBox(box);
}

bool AskToConfirm(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    ShowBox(box);
    return box.clickedButton() == box.button(QMessageBox::Ok);
}
