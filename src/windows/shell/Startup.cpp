#include "shell/Startup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

// The resource's registration lives in this library; referring to it here keeps the linker from
// dropping it from the programs.
static void registerPictures()
{
    Q_INIT_RESOURCE(marbeto);
}

void loadPictures()
{
    static const bool registered = (registerPictures(), true);
    Q_UNUSED(registered);
}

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
    loadPictures();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/gear.png")));
}
