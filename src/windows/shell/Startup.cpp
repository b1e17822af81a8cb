#include "shell/Startup.h"

#include "Version.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>

#include <array>
#include <cstring>

namespace {

// Qt's Spanish catalogue has no entry for the file kinds that the file dialog shows in its "Type"
// column and tooltips; they would stay in English.
class QtSpanishGaps : public QTranslator
{
public:
    bool isEmpty() const override { return false; }

    QString translate(
        const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !sourceText || std::strcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        struct Text
        {
            const char *english;
            const char *spanish;
        };
        static constexpr std::array<Text, 7> texts { {
            { "Folder", "Carpeta" },
            { "File Folder", "Carpeta de archivos" },
            { "File", "Archivo" },
            { "Drive", "Unidad" },
            { "Shortcut", "Acceso directo" },
            { "Alias", "Alias" },
            { "Unknown", "Desconocido" },
        } };
        for (const Text &text : texts) {
            if (std::strcmp(sourceText, text.english) == 0)
                return QString::fromUtf8(text.spanish);
        }
        return {};
    }
};

} // namespace

SpanishTranslations::SpanishTranslations()
    : m_qt(new QTranslator)
    , m_gaps(new QtSpanishGaps)
{ }

SpanishTranslations::~SpanishTranslations()
{
    // Deleting a translator takes it out of the application's list.
    delete m_gaps;
    delete m_qt;
}

bool SpanishTranslations::install(const QString &folder)
{
    const QString where = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!m_qt->load(QStringLiteral("qtbase_es"), where))
        return false;
    QCoreApplication::installTranslator(m_qt);
    // Installed last, so asked first; it answers only for what Qt's catalogue lacks.
    QCoreApplication::installTranslator(m_gaps);
    return true;
}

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

QIcon programIcon()
{
    loadPictures();
    QIcon icon;
    for (const int side : { 16, 24, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/app_icon/%1.png").arg(side), QSize(side, side));
    return icon;
}

void configureApplication()
{
    QApplication::setApplicationName(QStringLiteral("Marbeto"));
    QApplication::setApplicationVersion(QStringLiteral(MARBETO_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopFileName));
    // Qt's dialogs write dates, sizes and file kinds in the default locale's language; the program
    // speaks Spanish whatever the system's, and keeps a Spanish-speaking system's own region.
    if (QLocale::system().language() != QLocale::Spanish)
        QLocale::setDefault(QLocale(QLocale::Spanish));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(programIcon());
    // The program keeps no settings, but Qt's file dialog writes the folders it visited into the
    // user's QtProject.conf. Whatever Qt writes goes to a folder of this run's own, gone when it ends.
    static const QTemporaryDir scratch;
    if (scratch.isValid()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());
    }
}
