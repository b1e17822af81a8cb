#include "app/Arguments.h"

#include "Version.h"
#include "digest/Algorithm.h"
#include "naming/TaggedName.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace app {

namespace {

// Arguments go through the parser as Latin-1, one character per byte, so that a file name comes back
// out byte for byte whatever its encoding; only what is shown is decoded.
QString shown(const QString &latin1)
{
    return QFile::decodeName(latin1.toLatin1());
}

WindowRequest usageError(const QString &message)
{
    WindowRequest request;
    request.kind = WindowRequest::Kind::UsageError;
    request.text = message;
    return request;
}

// The option words before "--", as typed.
QStringList typedOptions(const QStringList &arguments)
{
    QStringList options;
    for (const QString &argument : arguments) {
        if (argument == u"--")
            break;
        if (argument.size() > 1 && argument.startsWith(u'-'))
            options.append(argument);
    }
    return options;
}

// The parser reports an unknown option by its bare name; the message shows it as it was typed.
QString typedUnknownOption(const QStringList &arguments, const QString &name)
{
    for (const QString &option : typedOptions(arguments)) {
        const QString bare = option.mid(option.startsWith(u"--") ? 2 : 1).section(u'=', 0, 0);
        if (bare == name)
            return shown(option);
    }
    return u'-' + shown(name);
}

} // namespace

QList<QByteArray> rawArguments(int argc, const char *const *argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

QByteArray argumentPath(const QByteArray &argument)
{
    if (!argument.startsWith("file://"))
        return argument;
    // file://host/path: only this machine's names are files here.
    const qsizetype slash = argument.indexOf('/', 7);
    if (slash < 0)
        return argument;
    const QByteArray host = argument.mid(7, slash - 7);
    if (!host.isEmpty() && host != "localhost")
        return argument;
    return QByteArray::fromPercentEncoding(argument.mid(slash));
}

bool isDigestList(const QString &path)
{
    // Named as the list tools name them: SHA256SUMS, name.sha256, name.md5sum, B2SUMS...
    return digest::algorithmOfListName(naming::fileNameOf(path)) != nullptr;
}

bool nameCarriesDigest(const QString &path)
{
    return naming::readTag(naming::fileNameOf(path)).has_value();
}

WindowRequest parseWindowArguments(const QList<QByteArray> &rawArguments)
{
    QStringList arguments { QStringLiteral("marbeto") };
    for (const QByteArray &argument : rawArguments)
        arguments.append(QString::fromLatin1(argument));

    QCommandLineParser parser;
    // "-generar" is read as "--generar", and an unknown "-xy" is reported whole, not letter by letter.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(
        QStringList { QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("ayuda") });
    const QCommandLineOption version(QStringList { QStringLiteral("v"), QStringLiteral("version") });
    // A screen option takes no value: the file, if any, is the one positional argument. A desktop action
    // started without a file then still opens its screen.
    const std::array screens {
        std::pair { ScreenKind::Generar, QCommandLineOption(QStringLiteral("generar")) },
        std::pair { ScreenKind::Corroborar, QCommandLineOption(QStringLiteral("corroborar")) },
        std::pair { ScreenKind::Consultar, QCommandLineOption(QStringLiteral("consultar")) },
    };
    // The many-files window, empty or with the files given, however many.
    const QCommandLineOption many(QStringLiteral("varios"));
    // The files given are lists to check, whatever their names.
    const QCommandLineOption check(QStringLiteral("comprobar"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(many);
    parser.addOption(check);
    for (const auto &[screen, option] : screens)
        parser.addOption(option);

    const bool understood = parser.parse(arguments);

    // Asking for help or the version is answered whatever else the line holds.
    if (parser.isSet(help)) {
        WindowRequest request;
        request.kind = WindowRequest::Kind::Help;
        request.text = windowHelpText();
        return request;
    }
    if (parser.isSet(version)) {
        WindowRequest request;
        request.kind = WindowRequest::Kind::Version;
        request.text = QStringLiteral(MARBETO_VERSION);
        return request;
    }

    if (!understood) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return usageError(QStringLiteral("opción desconocida: «%1»")
                                  .arg(typedUnknownOption(arguments, unknown.first())));
        // The only other complaint the parser can have: a value joined with "=" to an option that takes none.
        for (const QString &option : typedOptions(arguments)) {
            if (option.contains(u'='))
                return usageError(QStringLiteral("«%1» no lleva «=»: escriba el archivo aparte, "
                                                 "como en «marbeto --generar ARCHIVO»")
                                      .arg(shown(option)));
        }
        return usageError(QStringLiteral("la orden no se entiende"));
    }

    std::optional<ScreenKind> chosen;
    for (const auto &[screen, option] : screens) {
        if (!parser.isSet(option))
            continue;
        if (chosen)
            return usageError(
                QStringLiteral("pida una sola pantalla: --generar, --corroborar o --consultar"));
        chosen = screen;
    }

    QStringList files;
    for (const QString &given : parser.positionalArguments())
        files.append(QString::fromLatin1(argumentPath(given.toLatin1())));

    WindowRequest request;
    if (files.contains(QString()))
        return usageError(QStringLiteral("el nombre del archivo está vacío"));
    if (parser.isSet(check)) {
        if (chosen || parser.isSet(many))
            return usageError(QStringLiteral("--comprobar no va con --generar, --corroborar, --consultar "
                                             "ni --varios"));
        if (files.isEmpty())
            return usageError(QStringLiteral("--comprobar necesita una o más listas"));
        request.kind = WindowRequest::Kind::OpenMany;
        request.lists = true;
        for (const QString &file : files)
            request.manyBytes.append(file.toLatin1());
        return request;
    }
    // Several files, or a list of digests, open the many-files window; a list is checked unless a
    // screen was asked for, which takes it as one more file.
    if (parser.isSet(many) || files.size() > 1
        || (files.size() == 1 && !chosen && isDigestList(shown(files.first())))) {
        request.kind = WindowRequest::Kind::OpenMany;
        request.screen = chosen.value_or(ScreenKind::Consultar);
        request.screenChosen = chosen.has_value();
        request.lists = !chosen && !files.isEmpty()
            && std::all_of(
                files.cbegin(), files.cend(), [](const QString &file) { return isDigestList(shown(file)); });
        for (const QString &file : files)
            request.manyBytes.append(file.toLatin1());
        return request;
    }
    if (files.isEmpty()) {
        if (!chosen)
            return request; // the menu
        request.kind = WindowRequest::Kind::OpenScreen;
        request.screen = *chosen;
        return request;
    }
    if (files.first().isEmpty())
        return usageError(QStringLiteral("el nombre del archivo está vacío"));

    request.kind = WindowRequest::Kind::OpenScreen;
    request.fileBytes = files.first().toLatin1();
    request.file = shown(files.first());
    request.screen
        = chosen.value_or(nameCarriesDigest(request.file) ? ScreenKind::Corroborar : ScreenKind::Generar);
    return request;
}

QString windowUsageLine()
{
    return QStringLiteral("Uso: marbeto [--generar | --corroborar | --consultar] [--varios] [ARCHIVO...]\n"
                          "       marbeto --comprobar LISTA...");
}

QString windowHelpText()
{
    return windowUsageLine() + QStringLiteral(R"(

Marca archivos con el HASH (MD5) de su contenido puesto en el nombre y los comprueba.
Sin argumentos abre el menú principal.

  ARCHIVO                 abre la pantalla que le corresponde: Corroboración de Hash si
                          su nombre ya lleva HASH (32 dígitos hexadecimales justo antes
                          del primer «.»), Generador de Hash si no
  ARCHIVO... o CARPETA    varios archivos o una carpeta abren la ventana Varios
                          archivos, que los lee todos y muestra su HASH
  LISTA                   comprueba los archivos que nombra una lista de md5sum,
                          sha1sum, sha224sum, sha256sum, sha384sum, sha512sum o
                          b2sum, por su nombre: *.md5, *.sha1, *.sha256, *.b2 (y con
                          «sum»: *.sha256sum), MD5SUMS, SHA256SUMS, B2SUMS...
                          (también se aceptan direcciones file://)

Opciones:
  --generar               abre Generador de Hash, con ARCHIVO si se da
  --corroborar            abre Corroboración de Hash, con ARCHIVO si se da
  --consultar             abre Consulta de Hash, con ARCHIVO si se da
  --varios                abre la ventana Varios archivos, vacía o con los ARCHIVOS
                          dados, aunque sea uno solo
  --comprobar LISTA...    comprueba las listas dadas, aunque su nombre no lo diga;
                          cada línea con el algoritmo de su etiqueta, si no el del
                          nombre de la lista, si no el que dice el largo del HASH
  -h, --help, --ayuda     muestra esta ayuda
  -v, --version           muestra la versión
  --                      lo que sigue es el archivo, aunque empiece con «-»

Estado de salida:
  0  el programa terminó normalmente
  1  no hay pantalla gráfica
  2  la orden está mal escrita

Para muchos archivos a la vez, desde la terminal: marbeto-cli --ayuda
)");
}

} // namespace app
