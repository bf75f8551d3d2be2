// The sample accounts of the tests and benchmarks.
#include "SampleAccount.h"

namespace {

QString Remark(int year)
{
    return QStringLiteral("工作用邮箱，%1 年注册，绑定了公司的手机号，密码每季度更换一次")
        .arg(year);
}

} // namespace

AccountRecord MakeAccount(const QString& site, const QString& user)
{
    AccountRecord record;
    record.WebSite = site;
    record.LoginURL = QStringLiteral("https://") + site + QStringLiteral("/login?from=home");
    record.UserName = user;
    record.UserPasswd = QStringLiteral("s3cret!");
    record.UserMail = QStringLiteral("li@example.org");
    record.UserMobile = QStringLiteral("13800138000");
    record.Protection =
        QStringLiteral("问题：母亲的姓名？答案：王。问题：小学的名字？答案：实验小学。");
    record.Remark = Remark(2019);
    record.ModifyTime = CurrentDateTime();
    return record;
}

QList<AccountRecord> NumberedAccounts(int count)
{
    QList<AccountRecord> accounts;
    accounts.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        AccountRecord account =
            MakeAccount(QStringLiteral("www.site") + n + QStringLiteral(".com.cn"),
                        QStringLiteral("栗墨_") + n);
        account.UserPasswd = QStringLiteral("Pa$$w0rd-") + n;
        account.UserMail = QStringLiteral("user") + n + QStringLiteral("@example.org");
        account.UserMobile = QStringLiteral("1380013") + n.rightJustified(4, u'0').right(4);
        account.Remark = Remark(2000 + i % 25);
        accounts << account;
    }
    return accounts;
}
