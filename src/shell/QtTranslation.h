// Qt's own texts in the program's language.
#pragma once

class QCoreApplication;
class QString;
class QTranslator;

// Installs Qt's Chinese translation (qtbase_zh_CN from Qt's translations directory) on `app`,
// whatever the user's locale, so that the texts Qt shows by itself (the edit fields' context
// menus, standard buttons, the input method's texts) are Chinese like the rest of the program.
// Returns the installed translator, owned by `app`, or nullptr when the file is not there: Qt
// then keeps its English texts, and the program runs all the same.
QTranslator* InstallChineseQtTexts(QCoreApplication* app);

// The same from another directory.
QTranslator* InstallChineseQtTexts(QCoreApplication* app, const QString& directory);
