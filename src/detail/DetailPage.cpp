#include "detail/DetailPage.h"

QString BuildDetailPage(const AccountRecord&)
{
    return QString();
}
