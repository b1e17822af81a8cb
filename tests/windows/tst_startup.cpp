#include "TestWindows.h"

#include "shell/Startup.h"
#include "shell/frmPrincipal.h"

#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// What the program sets up before its first window: its icon, the name docks know it by, and Qt's
// own texts in Spanish.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    TestServices m_test;

    static QList<QSize> iconSizes()
    {
        return { { 16, 16 }, { 24, 24 }, { 32, 32 }, { 48, 48 }, { 64, 64 }, { 128, 128 }, { 256, 256 } };
    }

    static void verifyIconSizes(const QIcon &icon)
    {
        QCOMPARE(icon.availableSizes(), iconSizes());
        for (const QSize &size : iconSizes()) {
            // Drawn at that size, not scaled from another one.
            const QPixmap picture = icon.pixmap(size);
            QCOMPARE(picture.size(), size);
            QCOMPARE(picture.toImage(),
                QImage(QStringLiteral(":/app_icon/%1.png").arg(size.width()))
                    .convertToFormat(picture.toImage().format()));
        }
    }

private Q_SLOTS:
    void initTestCase() { configureApplication(); }
    void init() { failOnQtWarnings(); }

    // The file dialog remembers nothing in the user's folders: the program keeps no settings.
    void fileDialogWritesNoSettings()
    {
        const QString userConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const QString qtProject = userConfig + QStringLiteral("/QtProject.conf");
        const bool existedBefore = QFile::exists(qtProject);
        const QByteArray before = existedBefore ? readFile(qtProject) : QByteArray();
        QTemporaryDir visited;
        {
            QFileDialog dialog(nullptr, QStringLiteral("Abrir"), visited.path());
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.show();
            QTRY_VERIFY(dialog.isVisible());
            dialog.reject();
        }
        const QString written = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
        QVERIFY2(!written.startsWith(userConfig + u'/'), qPrintable(written));
        QCOMPARE(QFile::exists(qtProject), existedBefore);
        if (existedBefore)
            QCOMPARE(readFile(qtProject), before);
    }

    void windowIconComesInEverySize()
    {
        verifyIconSizes(QApplication::windowIcon());
        frmPrincipal menu(m_test.services);
        verifyIconSizes(menu.windowIcon());
    }

    // Docks tie a window to its launcher by the desktop file name (Wayland) or by the window class
    // that the entry names (X11), which Qt takes from the application's name.
    void desktopEntryMatchesTheWindows()
    {
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.marbeto.Marbeto"));
        const QString path = QStringLiteral(MARBETO_DESKTOP_ENTRY);
        QCOMPARE(QFileInfo(path).fileName(), QGuiApplication::desktopFileName() + QStringLiteral(".desktop"));
        QFile entry(path);
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList windowClasses;
        QString group;
        for (const QString &line : QString::fromUtf8(entry.readAll()).split(u'\n')) {
            if (line.startsWith(u'['))
                group = line;
            else if (group == QStringLiteral("[Desktop Entry]")
                && line.startsWith(QStringLiteral("StartupWMClass=")))
                windowClasses.append(line.section(u'=', 1));
        }
        QCOMPARE(windowClasses, QStringList { QCoreApplication::applicationName() });
    }

    // The file dialog's dates and file kinds.
    void localeIsSpanish()
    {
        QCOMPARE(QLocale().language(), QLocale::Spanish);
        QCOMPARE(QLocale().monthName(12), QStringLiteral("diciembre"));
    }

    void qtTextsInSpanish_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("english");
        QTest::addColumn<QString>("spanish");
        // From Qt's own catalogue.
        QTest::newRow("button") << QByteArray("QPlatformTheme") << QByteArray("Cancel") << "Cancelar";
        QTest::newRow("dialog") << QByteArray("QFileDialog") << QByteArray("Look in:") << "Ver en:";
        // Missing from it, filled in by the program.
        QTest::newRow("folder") << QByteArray("QAbstractFileIconProvider") << QByteArray("Folder")
                                << "Carpeta";
        QTest::newRow("file") << QByteArray("QAbstractFileIconProvider") << QByteArray("File") << "Archivo";
    }

    void qtTextsInSpanish()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, english);
        QFETCH(QString, spanish);
        SpanishTranslations translations;
        QVERIFY(translations.install());
        QCOMPARE(QCoreApplication::translate(context.constData(), english.constData()), spanish);
    }

    // The file dialog's "Type" column, as a person sees it.
    void fileDialogNamesFoldersInSpanish()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFileIconProvider provider;
        QCOMPARE(provider.type(QFileInfo(folder.path())), QStringLiteral("Folder"));
        {
            SpanishTranslations translations;
            QVERIFY(translations.install());
            QCOMPARE(provider.type(QFileInfo(folder.path())), QStringLiteral("Carpeta"));
        }
        // Gone with the object that installed it.
        QCOMPARE(provider.type(QFileInfo(folder.path())), QStringLiteral("Folder"));
    }

    void withoutQtsCatalogueNothingIsHalfTranslated()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        SpanishTranslations translations;
        QVERIFY(!translations.install(empty.path()));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        QCOMPARE(
            QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("Folder"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
