// Qt's own texts in the program's language.
#include "shell/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QTranslator* InstallChineseQtTexts(QCoreApplication* app)
{
    return InstallChineseQtTexts(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QTranslator* InstallChineseQtTexts(QCoreApplication* app, const QString& directory)
{
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), directory) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}
