// The tagging screens rename only the file that was read, unchanged, under its own bytes, and read
// a tag only where a name carries 32 hexadecimal digits.
#include "TestSupport.h"
#include "TestWindows.h"

#include "platform/FileServices.h"
#include "platform/FolderListing.h"
#include "platform/RawPath.h"
#include "screens/Screen.h"
#include "shell/frmPrincipal.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool put(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}

bool append(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND);
    const bool ok = fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return fd >= 0 && ::close(fd) == 0 && ok;
}

QList<QByteArray> namesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    const auto entries = platform::listFolder(platform::decodePath(folder));
    if (!entries)
        return names;
    for (const auto &entry : entries.value())
        names.append(platform::encodePath(entry.name));
    return names;
}

const QString OpenedForWriting = QStringLiteral("otro programa lo abrió para escribir mientras se leía");

} // namespace

class TestScreensTruth : public QObject
{
    Q_OBJECT

private:
    TestServices m_test;
    std::unique_ptr<frmPrincipal> m_menu;
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_root;
    QWidget *m_screen = nullptr;

    QByteArray path(const QByteArray &name) const { return m_root + '/' + name; }
    void open(const QString &menuButton)
    {
        QTest::mouseClick(control<QPushButton>(m_menu.get(), menuButton), Qt::LeftButton);
        m_screen = m_menu->currentScreen();
        QVERIFY(m_screen);
    }
    // The digest is read off the window's thread: a click returns once a read it started has ended.
    void click(const QString &name)
    {
        QTest::mouseClick(control<QPushButton>(m_screen, name), Qt::LeftButton);
        const QPointer<Screen> screen = qobject_cast<Screen *>(m_screen);
        QTRY_VERIFY(!screen || !screen->isReading());
    }
    // The dialog hands back text as Qt shows a name: bytes that are not UTF-8 become U+FFFD.
    void pickShown(const QByteArray &bytes)
    {
        m_test.dialogs.answers = { QString::fromUtf8(bytes) };
        click(QStringLiteral("Command1(0)"));
    }

private Q_SLOTS:
    void init()
    {
        m_test.messages.shown.clear();
        m_test.messages.answers.clear();
        m_test.messages.statusProbe = nullptr;
        m_test.hashing.onMake = nullptr;
        m_test.hashing.objectsMade = 0;
        m_dir = std::make_unique<QTemporaryDir>();
        m_root = QFile::encodeName(m_dir->path());
        m_menu = std::make_unique<frmPrincipal>(m_test.services);
        m_menu->show();
    }
    void cleanup()
    {
        QVERIFY(!platform::FileServices::process().isOpen(1));
        m_test.hashing.onMake = nullptr;
        m_test.messages.statusProbe = nullptr;
        m_menu.reset();
        flushDeletes();
        // Qt cannot remove names that are not UTF-8.
        for (const QByteArray &name : namesIn(m_root))
            ::unlink(path(name).constData());
    }

    // A Latin-1 name picked in the dialog is tagged under its own bytes.
    void generationKeepsTheNameBytes()
    {
        QVERIFY(put(path("inf\xf3rme.pdf"), "latino"));
        open(QStringLiteral("cmdMarbeto"));
        pickShown(path("inf\xf3rme.pdf"));
        click(QStringLiteral("Command1(2)"));
        QCOMPARE(m_test.messages.shown.size(), 1);
        QCOMPARE(m_test.messages.shown.first().title, QStringLiteral("Generación de Hash Correcta"));
        QCOMPARE(namesIn(m_root), QList<QByteArray> { "inf\xf3rme_" + md5Upper("latino") + ".pdf" });
    }

    // When two names look alike in the dialog, neither is read or renamed.
    void generationRefusesALookAlike()
    {
        QVERIFY(put(path("inf\xf3rme.pdf"), "latino"));
        QVERIFY(put(path("inf\xef\xbf\xbdrme.pdf"), "otro"));
        const QList<QByteArray> before = namesIn(m_root);
        open(QStringLiteral("cmdMarbeto"));
        pickShown(path("inf\xf3rme.pdf"));
        click(QStringLiteral("Command1(2)"));
        QVERIFY(!m_test.messages.shown.isEmpty());
        QVERIFY2(m_test.messages.shown.first().text.contains(QStringLiteral("hay 2 archivos")),
            qPrintable(m_test.messages.shown.first().text));
        QCOMPARE(m_test.hashing.objectsMade, 0);
        QCOMPARE(namesIn(m_root), before);
    }

    // The file is written after number 1 took hold of it and before the rename: nothing is renamed.
    void generationOfAFileThatChanges()
    {
        QVERIFY(put(path("informe.pdf"), "antes"));
        open(QStringLiteral("cmdMarbeto"));
        pickShown(path("informe.pdf"));
        m_test.hashing.onMake = [this] { QVERIFY(append(path("informe.pdf"), " y después")); };
        click(QStringLiteral("Command1(2)"));
        QCOMPARE(m_test.messages.shown.size(), 1);
        QVERIFY2(m_test.messages.shown.first().text.contains(OpenedForWriting),
            qPrintable(m_test.messages.shown.first().text));
        QCOMPARE(namesIn(m_root), QList<QByteArray> { "informe.pdf" });
    }

    // A file another program holds open for writing is not read: one box says so, nothing is renamed.
    void aFileHeldOpenForWriting_data()
    {
        QTest::addColumn<QString>("menuButton");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("generation") << QStringLiteral("cmdMarbeto") << QStringLiteral("Command1(2)")
                                    << QByteArray("informe.pdf");
        QTest::newRow("verification") << QStringLiteral("CorrHas") << QStringLiteral("Command1(1)")
                                      << "informe_" + QByteArray(32, 'A') + ".pdf";
    }
    void aFileHeldOpenForWriting()
    {
        QFETCH(QString, menuButton);
        QFETCH(QString, action);
        QFETCH(QByteArray, name);
        QVERIFY(put(path(name), "escribiéndose"));
        const int writer = ::open(path(name).constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(writer >= 0);
        const auto closeWriter = qScopeGuard([writer] { ::close(writer); });
        open(menuButton);
        pickShown(path(name));
        click(action);
        QCOMPARE(m_test.messages.shown.size(), 1);
        QVERIFY2(m_test.messages.shown.first().text.contains(
                     QStringLiteral("otro programa lo tiene abierto para escribir")),
            qPrintable(m_test.messages.shown.first().text));
        QCOMPARE(m_test.hashing.objectsMade, 0);
        QCOMPARE(namesIn(m_root), QList<QByteArray> { name });
    }

    // A name of 32 characters that are not all hexadecimal is no tag: the not-tagged box, no read.
    void verificationOfADescriptiveName()
    {
        const QByteArray acta = "Acta de la reunión del consejo 2024.docx";
        QVERIFY(put(path(acta), "acta"));
        open(QStringLiteral("CorrHas"));
        pickShown(path(acta));
        click(QStringLiteral("Command1(1)"));
        QCOMPARE(m_test.messages.shown.size(), 1);
        QCOMPARE(m_test.messages.shown.first().text,
            QStringLiteral("El Archivo seleccionado no corresponde con el formato de un archivo con HASH de "
                           "Intercambio"));
        QCOMPARE(m_test.hashing.objectsMade, 0);
        QCOMPARE(namesIn(m_root), QList<QByteArray> { acta });
    }

    // The file is written over while the question is on screen: "Sí" renames nothing.
    void verificationOfAFileReplacedBeforeTheAnswer()
    {
        const QByteArray name = "informe_" + QByteArray(32, 'A') + ".pdf";
        QVERIFY(put(path(name), "leído"));
        open(QStringLiteral("CorrHas"));
        pickShown(path(name));
        m_test.messages.answers = { platform::vbYes };
        m_test.messages.statusProbe = [this, name] {
            if (m_test.messages.shown.isEmpty())
                put(path(name), "otro contenido");
            return QString();
        };
        click(QStringLiteral("Command1(1)"));
        QCOMPARE(m_test.messages.shown.size(), 2);
        QVERIFY2(m_test.messages.shown.at(1).text.contains(OpenedForWriting),
            qPrintable(m_test.messages.shown.at(1).text));
        QCOMPARE(namesIn(m_root), QList<QByteArray> { name });
        QCOMPARE(control<QLineEdit>(m_screen, QStringLiteral("Text1(1)"))->text(), QString());
    }
};

QTEST_MAIN(TestScreensTruth)
#include "tst_screens_truth.moc"
