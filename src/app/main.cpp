// Marbeto: marks files with the MD5 digest of their content in their own names.
#include "platform/Services.h"
#include "shell/Startup.h"
#include "shell/frmPrincipal.h"

#include <QApplication>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
#ifdef Q_OS_LINUX
    // Without a display Qt would abort with a cryptic message; say what is missing instead.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fputs(
            "Marbeto necesita un escritorio gráfico: no hay pantalla (DISPLAY o WAYLAND_DISPLAY).\n", stderr);
        return 1;
    }
#endif
    QApplication app(argc, argv);
    configureApplication();

    QTranslator spanish;
    loadSpanishTranslations(spanish);

    frmPrincipal menu(platform::Services::real());
    menu.show();
    return QApplication::exec();
}
