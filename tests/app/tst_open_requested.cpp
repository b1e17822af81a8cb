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
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// Builds a real frmPrincipal on scripted services and passes it parsed requests through
// app::openRequestedScreen, then inspects the window that opens.
class TestOpenRequested : public QObject
{
    Q_OBJECT

private:
    // One set of services serves every row. Recorded boxes are never cleared, so each "no box"
    // check also covers earlier rows.
    TestServices m_test;

private Q_SLOTS:
    void init() { failOnQtWarnings(); }

    void opensTheScreenOnTheFile_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("box"); // the control that shows the file or its digest
        // frmConsulta shows the file's digest rather than its path, so the check compares digests
        // for that row.
        QTest::addColumn<bool>("showsDigest");
        // 32 hex digits after "_" and before ".pdf", so the name alone picks frmCorroboroHash.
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
        // This name holds a byte that is not UTF-8; the path box must still map back to these
        // exact bytes.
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
        // The last argument is the file name; it is created inside the temporary folder with nine
        // bytes of content.
        const QByteArray name = arguments.last();
        // By bytes: Qt's file class cannot name what is not UTF-8.
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "contenido", 9), ssize_t(9));
        ::close(fd);
        // A relative name is found from the folder the program was started in.
        const QByteArray before = QFile::encodeName(QDir::currentPath());
        // Moving into the folder lets the relative name on the command line resolve to the created
        // file.
        QCOMPARE(::chdir(folder.constData()), 0);

        const app::WindowRequest request = app::parseWindowArguments(arguments);
        QCOMPARE(request.kind, app::WindowRequest::Kind::OpenScreen);
        frmPrincipal menu(m_test.services);
        app::openRequestedScreen(menu, request);
        QWidget *opened = menu.currentScreen();
        QVERIFY(opened);
        QCOMPARE(opened->objectName(), screen);
        // The menu hides while a screen is on view.
        QVERIFY(!menu.isVisible());
        const QPointer<Screen> reading = qobject_cast<Screen *>(opened);
        // Waits for a Screen that is still reading to finish. The QPointer turns null if the
        // screen is deleted, and a window that is not a Screen is not waited for.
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
        // Runs the deferred deletions left by the deleted screen before the next row.
        flushDeletes();
    }

    // A folder, several files or a list open the many-files window, for what was asked, with the
    // files' exact bytes; a list is checked.
    void manyFilesOpenTheWindow_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments"); // "@": the files' folder, "%": the list's
        // Purpose is stored as an int so the column needs no meta-type registration.
        QTest::addColumn<int>("purpose");
        QTest::addColumn<int>("rows");
        QTest::newRow("a folder, --generar")
            << QList<QByteArray> { "--generar", "@" } << int(frmVariosArchivos::Purpose::Generar) << 2;
        QTest::newRow("a folder, --consultar")
            << QList<QByteArray> { "--consultar", "@" } << int(frmVariosArchivos::Purpose::Consultar) << 2;
        QTest::newRow("two files, one not UTF-8") << QList<QByteArray> { "@/a.txt", "@/b\xff.txt" }
                                                  << int(frmVariosArchivos::Purpose::Consultar) << 2;
        // The list names a.txt with its correct digest, so the one checked row should not fail.
        QTest::newRow("a list") << QList<QByteArray> { "%/lista.md5" }
                                << int(frmVariosArchivos::Purpose::Comprobar) << 1;
        // --varios alone opens an empty window.
        QTest::newRow("--varios, empty")
            << QList<QByteArray> { "--varios" } << int(frmVariosArchivos::Purpose::Consultar) << 0;
        QTest::newRow("--varios, one file")
            << QList<QByteArray> { "--varios", "@/a.txt" } << int(frmVariosArchivos::Purpose::Consultar) << 1;
    }
    void manyFilesOpenTheWindow()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(int, purpose);
        QFETCH(int, rows);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        QVERIFY(writeFile(dir.filePath(QStringLiteral("a.txt")), "a"));
        // By bytes: Qt's file class cannot name what is not UTF-8.
        const int fd = ::open((folder + "/b\xff.txt").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        // Gone before the folder is: QTemporaryDir cannot name it either.
        const auto removeIt = qScopeGuard([&] { ::unlink((folder + "/b\xff.txt").constData()); });
        QCOMPARE(::write(fd, "b", 1), ssize_t(1));
        ::close(fd);
        QTemporaryDir lists;
        QVERIFY(writeFile(lists.filePath(QStringLiteral("a.txt")), "a"));
        // One line: the upper-case digest of "a", two spaces, then the name of the file beside the
        // list.
        QVERIFY(writeFile(lists.filePath(QStringLiteral("lista.md5")), md5Upper("a") + "  a.txt\n"));
        QList<QByteArray> given;
        // Replaces "@" with the files' folder and "%" with the lists' folder in each argument,
        // working byte by byte.
        for (QByteArray argument : arguments)
            given.append(argument.replace("@", folder).replace("%", QFile::encodeName(lists.path())));

        const app::WindowRequest request = app::parseWindowArguments(given);
        frmPrincipal menu(m_test.services);
        app::openRequestedScreen(menu, request);
        auto *window = qobject_cast<frmVariosArchivos *>(menu.currentScreen());
        QVERIFY(window);
        QVERIFY(!menu.isVisible());
        // Waits until the window has finished reading its files before counting rows.
        QTRY_VERIFY(!window->isBusy());
        QCOMPARE(int(window->model().size()), rows);
        // No row may be in the Failed state; a row's note is printed if one is.
        for (qsizetype i = 0; i < window->model().size(); ++i)
            QVERIFY2(window->model().row(i).state != ManyFilesModel::State::Failed,
                qPrintable(window->model().row(i).note));
        // Generar stays enabled unless the purpose is Comprobar, which only checks lists.
        QCOMPARE(control<QPushButton>(window, QStringLiteral("cmdGenerar"))->isEnabled(),
            purpose != int(frmVariosArchivos::Purpose::Comprobar));
        // Even asked to tag, the window waits on the table: one Enter must not rename.
        QCOMPARE(window->focusWidget(), control<QWidget>(window, QStringLiteral("grdArchivos")));
        QVERIFY(m_test.messages.shown.isEmpty());
        delete window;
        flushDeletes();
    }
};

QTEST_MAIN(TestOpenRequested)
#include "tst_open_requested.moc"
