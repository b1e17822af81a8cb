#include "app/OpenRequested.h"

#include "platform/FileIdentity.h"
#include "platform/RawPath.h"
#include "shell/frmPrincipal.h"

namespace app {

namespace {

frmVariosArchivos::Purpose purposeOf(const WindowRequest &request)
{
    if (request.lists)
        return frmVariosArchivos::Purpose::Comprobar;
    switch (request.screen) {
    case ScreenKind::Generar:
        return frmVariosArchivos::Purpose::Generar;
    case ScreenKind::Corroborar:
        return frmVariosArchivos::Purpose::Corroborar;
    case ScreenKind::Consultar:
        break;
    }
    return frmVariosArchivos::Purpose::Consultar;
}

} // namespace

frmVariosArchivos::Request manyFilesRequest(const WindowRequest &request)
{
    frmVariosArchivos::Request many;
    many.purpose = purposeOf(request);
    const QList<QByteArray> given = request.kind == WindowRequest::Kind::OpenMany
        ? request.manyBytes
        : QList<QByteArray> { request.fileBytes };
    for (const QByteArray &bytes : given)
        many.paths.append(platform::absolutePath(platform::decodePath(bytes)));
    return many;
}

// The screen named on the command line opens on the file, reached by its exact bytes and from the
// folder the program was started in, as if it had been picked in the open-file dialog. Several files,
// a folder or a list open the many-files window.
void openRequestedScreen(frmPrincipal &menu, const WindowRequest &request)
{
    const QString path = platform::absolutePath(platform::decodePath(request.fileBytes));
    const auto id = platform::identityOf(path, platform::Links::Follow);
    const bool folder = request.kind == WindowRequest::Kind::OpenScreen && !request.fileBytes.isEmpty() && id
        && id->kind == platform::FileKind::Folder;
    if (request.kind == WindowRequest::Kind::OpenMany || folder) {
        if (!menu.openManyFiles(manyFilesRequest(request)))
            menu.show();
        return;
    }
    const auto which = request.screen == ScreenKind::Corroborar ? frmPrincipal::Which::Corroborar
        : request.screen == ScreenKind::Consultar               ? frmPrincipal::Which::Consultar
                                                                : frmPrincipal::Which::Generar;
    if (!menu.openScreenWithFile(which, path))
        menu.show();
}

} // namespace app
