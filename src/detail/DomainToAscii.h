// International domain names in ASCII, as browsers make them.
#pragma once

#include <QString>

#include <optional>

// The domain (already percent-decoded) as browsers turn it into ASCII by the URL Standard's
// "domain to ASCII": lower case, international labels mapped and encoded as Punycode, every
// "xn--" label valid Punycode of a valid international label, the rules for right-to-left
// text and for joiners kept, and none of the code points forbidden in a domain. Nothing when
// browsers refuse the domain. Labels of right-to-left text are held to RFC 5893's rules
// throughout, which refuses a few mixed-direction hosts that lax parsers take.
std::optional<QString> DomainToAscii(const QString& domain);
