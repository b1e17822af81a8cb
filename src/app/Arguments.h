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
    // OpenMany: several files, or md5sum lists to check, in the many-files window (a lone folder is told
    // from a file only once the program looks at it).
    enum class Kind { Menu, OpenScreen, OpenMany, Help, Version, UsageError };
    Kind kind = Kind::Menu;
    ScreenKind screen = ScreenKind::Generar; // OpenScreen, and OpenMany when `screenChosen`
    bool screenChosen = false; // a screen option was given
    bool lists = false; // OpenMany: the files are md5sum lists to check
    QList<QByteArray> manyBytes; // OpenMany: every file, bytes as given (file:// addresses decoded)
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

// An argument as a path's bytes: a local file:// address (what file managers hand over) decoded to the
// exact bytes of its path, anything else as it is.
[[nodiscard]] QByteArray argumentPath(const QByteArray &argument);

// Whether a name is that of an md5sum list (".md5"), opened as a check of the files it names.
[[nodiscard]] bool isDigestList(const QString &path);

// Whether a file name carries a digest: its stem, the part before the first ".", ends in 32 hexadecimal
// digits of either case. Only the name counts, not the folders above it.
[[nodiscard]] bool nameCarriesDigest(const QString &path);

[[nodiscard]] QString windowUsageLine();
[[nodiscard]] QString windowHelpText();

} // namespace app
