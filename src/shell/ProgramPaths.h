// The program directory, the data file's path inside it, and the user guide beside it.
#pragma once

#include <QString>

// The data file's name; it lives in the program directory.
inline constexpr char16_t kDataFileName[] = u"AccountData.dat";

// The program directory for a given executable path: everything before the last separator,
// never ending in one. An executable in the file-system root gives the empty text, so that
// joining it with the data file's name gives "/AccountData.dat" and never "//AccountData.dat".
QString ProgramDirectoryOf(const QString& executablePath);

// The data file inside the given program directory.
QString DataFilePathIn(const QString& programDirectory);

// The user guide shipped with the program: the first of
// <program directory>/../share/doc/account-memo/guide.html (an installed program, and the build
// tree, which mirrors that layout) and <program directory>/guide.html (a copied folder) that
// exists, or the empty text when neither does.
QString UserGuidePath(const QString& programDirectory);
