#include "store/Store.h"

// Placeholder until the SQLite store lands: every operation fails quietly.

bool OpenStore(bool)
{
    return false;
}

void CloseStore() {}

AccountRecord ReadCurrentAccount()
{
    return {};
}

void ForEachAccount(const std::function<void(AccountRecord&&)>&) {}

FetchResult FetchAccountById(qint32)
{
    return {};
}

StoreResult InsertAccount(const AccountRecord&)
{
    return {};
}

StoreResult UpdateAccount(const AccountRecord&)
{
    return {};
}

StoreResult DeleteAccount(qint32)
{
    return {};
}

int ColumnSizeLimit(const QString&)
{
    return 0;
}
