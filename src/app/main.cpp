// Marbeto: marks files with the MD5 digest of their content in their own names.
#include "app/Arguments.h"
#include "app/OpenRequested.h"
#include "platform/Services.h"
#include "shell/Startup.h"
#include "shell/frmPrincipal.h"

#include <QApplication>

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

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    if (!text.endsWith(u'\n'))
        std::fputc('\n', stream);
}

} // namespace

int main(int argc, char *argv[])
{
    // Read before anything graphical, so that help, version and mistakes are answered without a display.
    const app::WindowRequest request = app::parseWindowArguments(app::rawArguments(argc, argv));
    switch (request.kind) {
    case app::WindowRequest::Kind::Help:
    case app::WindowRequest::Kind::Version:
        print(stdout, request.text);
        return 0;
    case app::WindowRequest::Kind::UsageError:
        print(stderr,
            QStringLiteral("marbeto: ") + request.text + u'\n' + app::windowUsageLine()
                + QStringLiteral("\nPara más detalles: marbeto --ayuda"));
        return 2;
    case app::WindowRequest::Kind::Menu:
    case app::WindowRequest::Kind::OpenScreen:
    case app::WindowRequest::Kind::OpenMany:
        break;
    }

#ifdef Q_OS_LINUX
    // Without a display Qt would abort with a cryptic message; say what is missing instead.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fputs(
            "Marbeto necesita un escritorio gráfico: no hay pantalla (DISPLAY o WAYLAND_DISPLAY).\n", stderr);
        return 1;
    }
#endif
    g_defaultHandler = qInstallMessageHandler(startupMessages);
    // Qt sees the program's name only: a file called "-reverse" or "-style" is a file, not a Qt option.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    g_starting = false;
    configureApplication();

    SpanishTranslations spanish;
    if (!spanish.install())
        std::fputs("Marbeto: no se encontraron las traducciones de Qt al español (paquete "
                   "qt6-translations-l10n); los botones y diálogos de Qt quedan en inglés.\n",
            stderr);

    platform::Services &services = platform::Services::real();
    // The many-files window reads as marbeto-cli does; the same switches let tests compare the ways.
    services.readSwitches
        = batch::readSwitches(std::getenv("MARBETO_MD5_KERNEL"), std::getenv("MARBETO_READ_RING"));
    frmPrincipal menu(services);
    if (request.kind == app::WindowRequest::Kind::OpenScreen
        || request.kind == app::WindowRequest::Kind::OpenMany)
        app::openRequestedScreen(menu, request);
    else
        menu.show();
    return QApplication::exec();
}
