#include "shell/Startup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool loadSpanishTranslations(QTranslator &translator)
{
    if (!translator.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}
