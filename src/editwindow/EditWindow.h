// EditWindow: the add/modify window, its fields, and the save.
#pragma once

#include "store/AccountRecord.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
struct StoreResult;

// The modal add/modify window, made afresh for each opening. It adds an account when it is
// given the ID 0, and otherwise modifies the account with that ID. A save writes the account to
// the store and hands what it stored to whoever opened the window (accountSaved) before the
// window closes; closing it in any other way stores nothing.
class EditWindow final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kFieldCount = 8;

    // Creates the window over `owner` and fills it (OnEditWindowCreated); exec() opens it.
    EditWindow(qint64 accountId, QWidget* owner);

    // The account that the window adds (0) or modifies.
    qint64 accountId() const { return m_accountId; }

signals:
    // The account as the store now holds it, its ID included: the caller brings its list up to
    // date. The window closes right after.
    void accountSaved(const AccountRecord& record);

private:
    void createCaptions();
    void createFields();
    void createIconBox();
    void createSeparator();
    void createButtons();

    void OnEditWindowCreated();
    void OnSaveButtonClicked();
    void reportRefusedSave(const StoreResult& result);

    QString fieldText(int field) const;
    void setFieldText(int field, const QString& text);

    const qint64 m_accountId;
    std::array<QWidget*, kFieldCount> m_fields = {};
    QLabel* m_iconBox = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
