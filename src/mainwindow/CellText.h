// What a list cell shows of a text, and the tip of a cell that cannot show it all.
#pragma once

#include <QString>

#include <string_view>

// A cell is one line high and a column some dozens of characters wide, but a text may run to
// megabytes. Qt shapes all of a cell's text to elide it, so the view gets only what a cell can
// show, decoded from the stored UTF-8 without decoding the rest: a paint then costs the same
// whatever the texts' length.

// The most characters a cell shows: in the narrowest characters some three times the width of
// the list in its fixed-size window, and few enough that a cell of them costs little more to
// paint than an everyday one (a cell of 1000 Chinese characters took as long as a whole list
// of short ones). A cell cut here ends in "…", as one that Qt elides does.
inline constexpr qsizetype kCellCharacters = 256;
// The most characters and lines that a cell's tip shows.
inline constexpr qsizetype kTipCharacters = 500;
inline constexpr int kTipLines = 10;

// What a cell shows of the UTF-8 text `utf8`: its first line, of which at most kCellCharacters
// characters, then "…" when the line goes on. A line ends at CR, LF, U+2028 or U+2029.
QString CellText(std::string_view utf8);

// True when CellText(utf8) leaves out anything of the text but a line break that ends it.
bool IsCellTextShortened(std::string_view utf8);

// The tip for a cell of `utf8`, as plain text: at most its first kTipLines lines and
// kTipCharacters characters, each line break as LF, ending in "…" when the text goes on.
QString CellTipText(std::string_view utf8);

// `tip` as the rich text of a tool tip that shows it as written: markup in it is text, its
// blanks and line breaks are kept, and long lines wrap to the tip's width.
QString TipMarkup(const QString& tip);
