/*
 * Sets up the application before any window opens: Qt's own Spanish texts when their translation
 * file loads, the name, version and icon, and no quitting when the last window closes.
 */
#include "shell/Startup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

bool loadSpanishTranslations(QTranslator &translator)
{
    if (!translator.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QApplication::installTranslator(&translator);
    return true;
}

void configureApplication()
{
    QApplication::setApplicationName(QStringLiteral("Marbeto"));
    QApplication::setApplicationVersion(QStringLiteral(MARBETO_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/gear.png")));
}
