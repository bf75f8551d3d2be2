// One account as the program holds it: the record every part of the program passes around.
#pragma once

#include "shell/TextOps.h"

#include <QString>

// One account as the program holds it. A plain value: copies are deep, an empty text and a
// missing text are the same value. ID 0 means the record stands for no row of the table.
struct AccountRecord
{
    qint64 ID = 0;    // the row's key, as wide as the engine's integers
    qint64 WebID = 0; // read and carried, never written or shown
    QString WebSite;
    QString LoginURL;
    QString UserName;
    QString UserPasswd;
    QString UserMail;
    QString UserMobile;
    QString Protection;
    QString Remark;
    QString Icon;
    DateTime AddTime = 0;
    DateTime ModifyTime = 0;

    friend bool operator==(const AccountRecord&, const AccountRecord&) = default;
};
