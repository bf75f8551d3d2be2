// The accounts that tests and benchmarks fill in.
#include "SampleAccount.h"

#include "store/BlankDatabase.h"

#include <QFile>

#include <sqlite3.h>

#include <iterator>

namespace {

const char* const kSites[] = {
    "淘宝网",      "京东商城",
    "新浪微博",    "百度网盘",
    "网易163邮箱", "中国工商银行",
    "支付宝",      "豆瓣",
    "知乎",        "哔哩哔哩",
    "腾讯QQ",      "携程旅行网",
    "大众点评",    "美团",
    "拼多多",      "苏宁易购",
    "当当网",      "12306铁路客户服务中心",
    "招商银行",    "中国移动网上营业厅",
};
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                 "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗"};
const char* const kGivenNames[] = {"伟", "秀英", "敏", "静", "丽", "强", "磊",   "军", "洋", "勇",
                                   "艳", "杰",   "娟", "涛", "明", "超", "秀兰", "霞", "平", "刚"};
const char* const kRemarks[] = {
    "常用购物帐号，绑定了工资卡",
    "已实名认证",
    "家里人共用，别改密码",
    "工作邮箱，每周五记得清理",
    "备用帐号",
    "绑定了信用卡，注意安全",
    "孩子学校用的",
    "旧手机号注册，需要更换绑定",
    "积分快过期了，月底前用掉",
    "客服电话 95588，密码半年一换",
};

template <typename Array> const char* Pick(const Array& array, quint32 hash)
{
    return array[hash % std::size(array)];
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
    record.Remark =
        QStringLiteral("工作用邮箱，2019 年注册，绑定了公司的手机号，密码每季度更换一次");
    record.ModifyTime = CurrentDateTime();
    return record;
}

std::array<QByteArray, 8> RealisticAccountTexts(int n)
{
    // A multiplicative hash spreads neighbouring accounts over the word lists.
    const quint32 hash = static_cast<quint32>(n) * 2654435761u;
    const QByteArray number = QByteArray::number(n);
    const QByteArray name = QByteArray(Pick(kSurnames, hash >> 5)) + Pick(kGivenNames, hash >> 9);
    return {
        QByteArray(Pick(kSites, hash)),
        "https://passport.site" + QByteArray::number(hash % 997) +
            ".com.cn/login?from=home&id=" + number,
        name + QByteArray::number(1960 + n % 50),
        "Pw!" + QByteArray::number(hash % 100000) + 'x',
        "user" + number + "@163.com",
        "138" + QByteArray::number(10000000 + hash % 89999999),
        QByteArray("问题：母亲的姓名？答案：") + Pick(kSurnames, hash >> 13) +
            Pick(kGivenNames, hash >> 17) + "。问题：小学的名字？答案：实验小学",
        QByteArray(Pick(kRemarks, hash >> 21)) + "，" + QByteArray::number(2000 + n % 25) + "年",
    };
}

AccountRecord RealisticAccount(int n)
{
    const std::array<QByteArray, 8> texts = RealisticAccountTexts(n);
    AccountRecord record;
    QString* const fields[] = {&record.WebSite,    &record.LoginURL, &record.UserName,
                               &record.UserPasswd, &record.UserMail, &record.UserMobile,
                               &record.Protection, &record.Remark};
    for (size_t i = 0; i < texts.size(); ++i) {
        *fields[i] = QString::fromUtf8(texts[i]);
    }
    return record;
}

bool WriteRealisticAccounts(const QString& file, int count)
{
    QFile blank(file);
    if (!blank.open(QIODevice::NewOnly) || blank.write(BlankDatabase().toByteArray()) < 0) {
        return false;
    }
    blank.close();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // How the rows got there plays no part in reading them: one transaction, no syncs.
    bool ok =
        sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db,
                                  "INSERT INTO UserAccount (WebSite, LoginURL, UserName, "
                                  "UserPasswd, UserMail, UserMobile, Protection, Remark) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                  -1, &insert, nullptr) == SQLITE_OK;
    for (int n = 0; ok && n < count; ++n) {
        const std::array<QByteArray, 8> texts = RealisticAccountTexts(n);
        for (int column = 0; column < 8; ++column) {
            sqlite3_bind_text(insert, column + 1, texts[column].constData(),
                              static_cast<int>(texts[column].size()), SQLITE_STATIC);
        }
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}
