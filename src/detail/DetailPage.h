// The page that shows one account: the two templates, the page builder and its escaping.
#pragma once

#include "store/AccountRecord.h"

#include <QString>
#include <QUrl>

// The two pages of the detail pane, text for text as the program has always shown them: every
// line ends in CR LF, the last one too. The blank page is shown as it is; the account page holds
// the eight placeholders {$WebSite}, {$LoginURL}, {$UserName}, {$UserPasswd}, {$UserMail},
// {$UserMobile}, {$Protection} and {$Remark}.
extern const QString EmptyDetailPage;
extern const QString AccountDetailPage;

// The page that shows one account: the blank page when both the site and the login address
// are empty, otherwise the account page with its placeholders filled.
QString BuildDetailPage(const AccountRecord& record);

// Replaces every occurrence of `placeholder` in `page` with `value`, or with "&nbsp;" when the
// value is nothing but blanks. The value is escaped for the place it lands in, so that it shows
// and copies exactly as typed and can never turn into markup, script or another placeholder.
void FillPlaceholder(QString& page, const QString& placeholder, const QString& value);

// The address that a click on the login link may open in the system's browser: http and https
// addresses as given, an address without a scheme as http, provided that browsers take its
// host and port; an empty QUrl for anything else (javascript:, file:, data:, a host such as
// "1.2.3.4.5" or "xn--_", ...), which then opens nothing.
QUrl LoginLinkTarget(const QString& address);

// `text` as a double-quoted script string literal that evaluates to exactly `text`, whatever
// it holds: quotes, backslashes, line breaks, U+2028/U+2029, "</script>".
QString ScriptStringLiteral(const QString& text);
