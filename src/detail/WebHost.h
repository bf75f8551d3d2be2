// The host and port of a web address, checked as browsers parse them.
#pragma once

#include <QString>

// Whether a browser takes the host and the port of `encodedUrl`, an http or https address as
// QUrl writes it fully encoded ("http://user@host:port/path?query#fragment"). Browsers parse
// addresses by the URL Standard, which is stricter than QUrl about hosts: a host whose last
// label is a number must be a valid IPv4 address ("1.2.3.4.5", "256.1.1.1" and "1.2.3.09" are
// not), an "xn--" label must be valid Punycode of a valid international label ("xn--_",
// "xn--" are not), international labels must keep the rules for right-to-left text and for
// joiners, and a host holds none of the code points forbidden in hosts. A port is at most
// 65535. Everything after the host and port (path, query, fragment) never makes a browser
// refuse an address.
bool BrowsersTakeHostAndPort(const QString& encodedUrl);
