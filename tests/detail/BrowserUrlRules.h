// Hostile web addresses made at random, and the rules by which browsers take or refuse them.
#pragma once

#include <QRandomGenerator>
#include <QString>

// An address such as a user might type or paste into the login address field, built from
// parts that browsers and QUrl treat differently: schemes with and without slashes, user
// names, host labels that look like numbers, Punycode (valid and not), right-to-left text,
// joiners, forbidden characters, full-width dots, IPv6 literals, ports and paths.
QString HostileWebAddress(QRandomGenerator& random);

// The reference: whether a browser's URL parser (the URL Standard's host and port rules)
// takes `url`, an absolute http or https address. Written out step by step from the
// standard, independently of the program's own check; it decodes international labels with
// Qt's decoder and leaves the right-to-left and joiner rules to the named cases.
bool ReferenceParserTakes(const QString& url);
