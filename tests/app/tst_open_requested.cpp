// A command line that names a file opens the screen it asks for, with the file chosen as a pick
// would choose it, and renames nothing.
#include "TestSupport.h"
#include "TestWindows.h"

#include "app/Arguments.h"
#include "app/OpenRequested.h"
#include "platform/RawPath.h"
#include "screens/Screen.h"
#include "shell/frmPrincipal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

class TestOpenRequested : public QObject
{
    Q_OBJECT

private:
    TestServices m_test;

private Q_SLOTS:
    void init() { failOnQtWarnings(); }

    void opensTheScreenOnTheFile_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("box"); // the control that shows the file or its digest
        QTest::addColumn<bool>("showsDigest");
        const QByteArray tagged = "informe_" + QByteArray(32, 'a') + ".pdf";
        QTest::newRow("--generar") << QList<QByteArray> { "--generar", "informe.pdf" }
                                   << QStringLiteral("frmAgregoHash") << QStringLiteral("Text1(0)") << false;
        QTest::newRow("--consultar") << QList<QByteArray> { "--consultar", "informe.pdf" }
                                     << QStringLiteral("frmConsulta") << QStringLiteral("txtHash") << true;
        QTest::newRow("tagged name alone")
            << QList<QByteArray> { tagged } << QStringLiteral("frmCorroboroHash")
            << QStringLiteral("Text1(0)") << false;
        QTest::newRow("plain name alone")
            << QList<QByteArray> { "informe.pdf" } << QStringLiteral("frmAgregoHash")
            << QStringLiteral("Text1(0)") << false;
        QTest::newRow("latin-1 name")
            << QList<QByteArray> { "--generar", "inf\xf3rme.pdf" } << QStringLiteral("frmAgregoHash")
            << QStringLiteral("Text1(0)") << false;
    }

    void opensTheScreenOnTheFile()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QString, screen);
        QFETCH(QString, box);
        QFETCH(bool, showsDigest);

        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray name = arguments.last();
        // By bytes: Qt's file class cannot name what is not UTF-8.
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "contenido", 9), ssize_t(9));
        ::close(fd);
        // A relative name is found from the folder the program was started in.
        const QByteArray before = QFile::encodeName(QDir::currentPath());
        QCOMPARE(::chdir(folder.constData()), 0);

        const app::WindowRequest request = app::parseWindowArguments(arguments);
        QCOMPARE(request.kind, app::WindowRequest::Kind::OpenScreen);
        frmPrincipal menu(m_test.services);
        app::openRequestedScreen(menu, request);
        QWidget *opened = menu.currentScreen();
        QVERIFY(opened);
        QCOMPARE(opened->objectName(), screen);
        QVERIFY(!menu.isVisible());
        const QPointer<Screen> reading = qobject_cast<Screen *>(opened);
        QTRY_VERIFY(!reading || !reading->isReading());
        const QString shown = control<QLineEdit>(opened, box)->text();
        if (showsDigest)
            QCOMPARE(shown, QString::fromLatin1(md5Upper("contenido")));
        else
            QCOMPARE(platform::encodePath(shown), folder + '/' + name);
        QVERIFY2(m_test.messages.shown.isEmpty(), qPrintable(m_test.messages.shown.value(0).text));
        QCOMPARE(::chdir(before.constData()), 0);
        // Nothing renamed before a click.
        QVERIFY(::access((folder + '/' + name).constData(), F_OK) == 0);
        ::unlink((folder + '/' + name).constData());
        delete opened;
        flushDeletes();
    }

    // A folder is refused when it is chosen, with the reason, and the screen keeps no file.
    void aFolderIsRefusedAtOnce_data()
    {
        QTest::addColumn<QByteArray>("option");
        QTest::addColumn<int>("messages"); // the query screen says nothing of a failure, as always
        QTest::newRow("--generar") << QByteArray("--generar") << 1;
        QTest::newRow("--corroborar") << QByteArray("--corroborar") << 1;
        QTest::newRow("--consultar") << QByteArray("--consultar") << 0;
    }
    void aFolderIsRefusedAtOnce()
    {
        QFETCH(QByteArray, option);
        QFETCH(int, messages);
        m_test.messages.shown.clear();
        QTemporaryDir dir;
        const app::WindowRequest request
            = app::parseWindowArguments({ option, QFile::encodeName(dir.path()) });
        QCOMPARE(request.kind, app::WindowRequest::Kind::OpenScreen);
        frmPrincipal menu(m_test.services);
        app::openRequestedScreen(menu, request);
        QWidget *opened = menu.currentScreen();
        QVERIFY(opened);
        const QPointer<Screen> reading = qobject_cast<Screen *>(opened);
        QTRY_VERIFY(!reading || !reading->isReading());
        QCOMPARE(m_test.messages.shown.size(), messages);
        if (messages > 0)
            QVERIFY2(m_test.messages.shown.first().text.contains(QStringLiteral("no es un archivo común")),
                qPrintable(m_test.messages.shown.first().text));
        const QString box = option == "--consultar" ? QStringLiteral("txtHash") : QStringLiteral("Text1(0)");
        QCOMPARE(control<QLineEdit>(opened, box)->text(), QString());
        delete opened;
        flushDeletes();
    }
};

QTEST_MAIN(TestOpenRequested)
#include "tst_open_requested.moc"
