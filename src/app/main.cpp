// Marbeto: marks files with the MD5 digest of their content in their own names.
#include "platform/Services.h"
#include "shell/Startup.h"
#include "shell/frmPrincipal.h"

#include <QApplication>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {

bool g_starting = true;
QtMessageHandler g_defaultHandler = nullptr;

// A display that is named but cannot be reached makes Qt give up before any window exists; say so in
// Spanish and end normally instead of aborting.
void startupMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg && g_starting) {
        std::fputs(
            "Marbeto no pudo abrir la pantalla gráfica; compruebe DISPLAY o WAYLAND_DISPLAY.\n", stderr);
        std::_Exit(1);
    }
    g_defaultHandler(type, context, message);
}

} // namespace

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
    g_defaultHandler = qInstallMessageHandler(startupMessages);
    QApplication app(argc, argv);
    g_starting = false;
    configureApplication();

    QTranslator spanish;
    loadSpanishTranslations(spanish);

    frmPrincipal menu(platform::Services::real());
    menu.show();
    return QApplication::exec();
}
