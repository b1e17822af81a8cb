#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The window program's command line. Qt Core only: it is read before any display is needed, so that
// help, version and mistakes are answered on a machine without one.
namespace app {

enum class ScreenKind { Generar, Corroborar, Consultar };

// What one command line of `marbeto` asks for.
struct WindowRequest
{
    enum class Kind { Menu, OpenScreen, Help, Version, UsageError };
    Kind kind = Kind::Menu;
    ScreenKind screen = ScreenKind::Generar; // OpenScreen
    // OpenScreen: the file, empty when only the screen was named. The bytes are the name exactly as the
    // system gave it, the way to reach the file even when they are not valid text; `file` is for showing.
    QByteArray fileBytes;
    QString file;
    QString text; // Help and Version: what to print; UsageError: the Spanish message
};

// `arguments` are the program's arguments after its name, as raw bytes.
[[nodiscard]] WindowRequest parseWindowArguments(const QList<QByteArray> &arguments);

// argv from the second entry on, bytes untouched.
[[nodiscard]] QList<QByteArray> rawArguments(int argc, const char *const *argv);

// Whether a file name carries a digest: its stem, the part before the first ".", ends in 32 hexadecimal
// digits of either case. Only the name counts, not the folders above it.
[[nodiscard]] bool nameCarriesDigest(const QString &path);

[[nodiscard]] QString windowUsageLine();
[[nodiscard]] QString windowHelpText();

} // namespace app
