// A file reaches a screen in three more ways than its dialog: chooseFile, the menu opening a screen
// with a file, and a file dropped on the screen. Each does what picking the file does.
#include "TestSupport.h"
#include "TestWindows.h"

#include "Texts.h"
#include "platform/FileServices.h"
#include "screens/Screen.h"
#include "shell/frmPrincipal.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray Content("contenido de prueba\n");

QString menuButtonOf(const QString &screen)
{
    if (screen == QStringLiteral("generation"))
        return QStringLiteral("cmdMarbeto");
    if (screen == QStringLiteral("verification"))
        return QStringLiteral("CorrHas");
    return QStringLiteral("ConHasg");
}

QString pickButtonOf(const QString &screen)
{
    return screen == QStringLiteral("query") ? QStringLiteral("cmdSel") : QStringLiteral("Command1(0)");
}

} // namespace

class TestDropAndOpen : public QObject
{
    Q_OBJECT

private:
    TestServices m_test;
    std::unique_ptr<frmPrincipal> m_menu;
    std::unique_ptr<QTemporaryDir> m_dir;
    QPointer<Screen> m_screen;

    QString file(const QString &name) const { return QDir::toNativeSeparators(m_dir->filePath(name)); }
    QStringList filesInFolder() const { return QDir(m_dir->path()).entryList(QDir::Files); }
    // A plain file for the tagging screens, one whose name carries its digest for verification.
    QString presentFile(const QString &screen) const
    {
        const QString name = screen == QStringLiteral("verification")
            ? QStringLiteral("doc_") + QString::fromLatin1(md5Upper(Content)) + QStringLiteral(".txt")
            : QStringLiteral("informe.pdf");
        return writeFile(file(name), Content) ? file(name) : QString();
    }

    void open(const QString &screen)
    {
        QTest::mouseClick(control<QPushButton>(m_menu.get(), menuButtonOf(screen)), Qt::LeftButton);
        m_screen = qobject_cast<Screen *>(m_menu->currentScreen());
        QVERIFY(m_screen);
    }
    void leave()
    {
        QTest::mouseClick(control<QPushButton>(m_screen, QStringLiteral("cmdSalir")), Qt::LeftButton);
        flushDeletes();
        QVERIFY(!m_screen);
    }
    void waitForRead() { QTRY_VERIFY(!m_screen || !m_screen->isReading()); }

    // Everything a person could see of the screen, its boxes and the folder.
    QStringList state() const
    {
        QStringList seen;
        for (const auto *edit : m_screen->findChildren<QLineEdit *>())
            seen << edit->objectName() + QStringLiteral(": ") + edit->text();
        for (const auto *label : m_screen->findChildren<QLabel *>())
            seen << label->objectName() + QStringLiteral(": ") + label->text();
        seen.sort();
        for (const ShownBox &box : m_test.messages.shown)
            seen << QStringLiteral("box %1 %2: %3").arg(box.title).arg(box.flags).arg(box.text);
        seen << filesInFolder();
        return seen;
    }

    // Sends a drag over the screen and, if it is taken, the drop.
    bool drop(const QList<QUrl> &urls, const QString &text = {})
    {
        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        const QPoint at = m_screen->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_screen, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_screen, &dropped);
        return dropped.isAccepted();
    }

private Q_SLOTS:
    void init()
    {
        m_test.messages.shown.clear();
        m_test.messages.answers.clear();
        m_test.dialogs.answers.clear();
        m_dir = std::make_unique<QTemporaryDir>();
        m_menu = std::make_unique<frmPrincipal>(m_test.services);
        m_menu->show();
    }
    void cleanup()
    {
        m_menu.reset();
        flushDeletes();
        QCOMPARE(platform::FileServices::process().openFileCount(), 0);
    }

    void chooseFileDoesWhatAPickDoes_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("which");
        for (const char *screen : { "generation", "verification", "query" }) {
            for (const char *which : { "present", "missing", "none" })
                QTest::addRow("%s, %s", screen, which)
                    << QString::fromLatin1(screen) << QString::fromLatin1(which);
        }
    }
    void chooseFileDoesWhatAPickDoes()
    {
        QFETCH(QString, screen);
        QFETCH(QString, which);
        QString path;
        if (which == QStringLiteral("present"))
            path = presentFile(screen);
        else if (which == QStringLiteral("missing"))
            path = file(QStringLiteral("escrito a mano.txt"));

        open(screen);
        m_test.dialogs.answers = { path };
        QTest::mouseClick(control<QPushButton>(m_screen, pickButtonOf(screen)), Qt::LeftButton);
        waitForRead();
        const QStringList picked = state();
        leave();
        m_test.messages.shown.clear();

        open(screen);
        m_screen->chooseFile(path);
        waitForRead();
        QCOMPARE(state(), picked);
        QVERIFY(m_test.dialogs.answers.isEmpty());

        // And what a pick does, said once more.
        const auto *pathBox = control<QLineEdit>(m_screen, QStringLiteral("Text1(0)"));
        const auto *digestBox = control<QLineEdit>(m_screen, QStringLiteral("txtHash"));
        if (pathBox)
            QCOMPARE(pathBox->text(), path);
        if (digestBox)
            QCOMPARE(digestBox->text(), which == QStringLiteral("present") ? md5Upper(Content) : QString());
        if (screen == QStringLiteral("generation") && which == QStringLiteral("present"))
            QCOMPARE(control<QLabel>(m_screen, QStringLiteral("Label1(2)"))->text(),
                QStringLiteral("Tamaño del archivo es de: %1 Bytes").arg(Content.size()));
        const bool boxExpected = which == QStringLiteral("missing") && screen != QStringLiteral("query");
        QCOMPARE(m_test.messages.shown.size(), boxExpected ? 1 : 0);
        if (boxExpected)
            QCOMPARE(m_test.messages.shown.first().text, texts::fileNotFound());
        QCOMPARE(filesInFolder().size(), which == QStringLiteral("present") ? 1 : 0);
    }

    void menuOpensAScreenWithAFile_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("objectName");
        QTest::newRow("Generar") << int(frmPrincipal::Which::Generar) << "generation"
                                 << "frmAgregoHash";
        QTest::newRow("Corroborar") << int(frmPrincipal::Which::Corroborar) << "verification"
                                    << "frmCorroboroHash";
        QTest::newRow("Consultar") << int(frmPrincipal::Which::Consultar) << "query"
                                   << "frmConsulta";
    }
    void menuOpensAScreenWithAFile()
    {
        QFETCH(int, which);
        QFETCH(QString, screen);
        QFETCH(QString, objectName);
        const QString path = presentFile(screen);
        // As at start-up: the menu was made but not shown.
        m_menu->hide();
        m_screen = qobject_cast<Screen *>(m_menu->openScreenWithFile(frmPrincipal::Which(which), path));
        QVERIFY(m_screen);
        QCOMPARE(m_screen->objectName(), objectName);
        QCOMPARE(m_menu->currentScreen(), m_screen.data());
        QCOMPARE(visibleTopLevels(), QList<QWidget *> { m_screen.data() });
        waitForRead();
        if (const auto *pathBox = control<QLineEdit>(m_screen, QStringLiteral("Text1(0)")))
            QCOMPARE(pathBox->text(), path);
        else
            QCOMPARE(control<QLineEdit>(m_screen, QStringLiteral("txtHash"))->text(), md5Upper(Content));

        // One screen at a time.
        QVERIFY(!m_menu->openScreenWithFile(frmPrincipal::Which::Consultar, path));
        QCOMPARE(m_menu->currentScreen(), m_screen.data());

        leave();
        QCOMPARE(visibleTopLevels(), QList<QWidget *> { m_menu.get() });
        QCOMPARE(filesInFolder().size(), 1);
    }

    void dropOnAScreen_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("what");
        for (const char *screen : { "generation", "verification", "query" }) {
            for (const char *what : { "one file", "two files", "web address", "folder" })
                QTest::addRow("%s, %s", screen, what)
                    << QString::fromLatin1(screen) << QString::fromLatin1(what);
        }
    }
    void dropOnAScreen()
    {
        QFETCH(QString, screen);
        QFETCH(QString, what);
        const QString path = presentFile(screen);
        QList<QUrl> urls { QUrl::fromLocalFile(path) };
        if (what == QStringLiteral("two files")) {
            QVERIFY(writeFile(file(QStringLiteral("otro.txt")), "otro"));
            urls << QUrl::fromLocalFile(file(QStringLiteral("otro.txt")));
        } else if (what == QStringLiteral("web address")) {
            urls = { QUrl(QStringLiteral("https://example.org/informe.pdf")) };
        } else if (what == QStringLiteral("folder")) {
            urls = { QUrl::fromLocalFile(m_dir->path()) };
        }
        open(screen);
        const QStringList before = state();

        // Text alone is no file: the screen does not take it.
        QVERIFY(!drop({}, QStringLiteral("informe.pdf")));
        QVERIFY(drop(urls));
        QTRY_VERIFY(state() != before);
        waitForRead();

        if (what == QStringLiteral("one file")) {
            QVERIFY(m_test.messages.shown.isEmpty());
            if (const auto *pathBox = control<QLineEdit>(m_screen, QStringLiteral("Text1(0)")))
                QCOMPARE(pathBox->text(), path);
            else
                QCOMPARE(control<QLineEdit>(m_screen, QStringLiteral("txtHash"))->text(), md5Upper(Content));
            return;
        }
        QCOMPARE(m_test.messages.shown.size(), 1);
        const ShownBox box = m_test.messages.shown.first();
        QCOMPARE(box.title, QStringLiteral("Arrastrar y soltar"));
        QCOMPARE(box.text, QStringLiteral("Suelte un solo archivo de este equipo."));
        QCOMPARE(box.flags, int(platform::vbExclamation));
        m_test.messages.shown.clear();
        QCOMPARE(state(), before);
    }
};

QTEST_MAIN(TestDropAndOpen)
#include "tst_drop_and_open.moc"
