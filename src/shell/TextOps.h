// Text and value operations: trimming, replacing, decimal text, local times, truncation.
#pragma once

#include <QDateTime>
#include <QString>

// Texts are QStrings (UTF-16). Every operation here works on whole characters: a surrogate
// pair is one character, so a cut or a match never falls inside one.

// A point in time as a count of days since 1899-12-30 00:00 local time; the fraction is the
// time of day (0.5 is noon). 0 means "never set". The data file stores the same number.
using DateTime = double;

// Removes blanks from both ends. Blanks are exactly U+0020 and the ideographic space U+3000;
// tabs, line breaks and every other character stay.
QString TrimBlanks(const QString& text);

// Replaces every occurrence of `search`, left to right and without overlap; the inserted text
// is never searched again. Case-sensitive. An empty text or search text gives the text as is.
QString ReplaceAll(const QString& text, const QString& search, const QString& replacement);

// Signed decimal digits, no grouping, no padding.
QString ToDecimalText(qint64 value);

// The local wall-clock time, to the whole second.
DateTime CurrentDateTime();

// Conversions between DateTime and a local QDateTime; fractions of a second are rounded to
// the nearest millisecond on the way out.
DateTime ToDateTime(const QDateTime& local);
QDateTime FromDateTime(DateTime value);

// The integer part of a real number: 7.5 gives 7, -0.5 gives 0, -2.5 gives -2.
int TruncateToInt(double value);
