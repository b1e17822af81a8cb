// The many-files window: rows and states, renames only on a press, the question, stopping, the list
// as md5sum writes it, the compare field, md5sum lists, the keyboard, and a window that keeps
// answering over twenty thousand files.
#include "CliRun.h"
#include "TestSupport.h"
#include "TestWindows.h"

#include "Texts.h"
#include "batch/FileWalk.h"
#include "many/frmVariosArchivos.h"
#include "platform/RawPath.h"
#include "shell/frmPrincipal.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using State = ManyFilesModel::State;
using Purpose = frmVariosArchivos::Purpose;

Q_DECLARE_METATYPE(State)

namespace {

const QByteArray Hola = "hola\n";
QString upper(const QByteArray &content)
{
    return QString::fromLatin1(md5Upper(content));
}
QString lower(const QByteArray &content)
{
    return upper(content).toLower();
}

} // namespace

class TestManyFiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestServices> m_test;
    std::unique_ptr<frmPrincipal> m_menu;
    QPointer<frmVariosArchivos> m_window;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString put(const QString &name, const QByteArray &content) const
    {
        QDir(m_dir->path()).mkpath(QFileInfo(path(name)).path());
        return writeFile(path(name), content) ? path(name) : QString();
    }
    QStringList names() const
    {
        QStringList all;
        QDirIterator it(
            m_dir->path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next().mid(m_dir->path().size() + 1);
        all.sort();
        return all;
    }
    void openWindow(Purpose purpose, const QStringList &paths)
    {
        m_window = m_menu->openManyFiles({ purpose, paths });
        QVERIFY(m_window);
    }
    void waitSettled() { QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), 30000); }
    QPushButton *button(const char *name) const
    {
        return control<QPushButton>(m_window, QLatin1StringView(name));
    }
    qsizetype rowOf(const QString &shown) const
    {
        for (qsizetype i = 0; i < m_window->model().size(); ++i)
            if (m_window->model().row(i).file.shownName == shown)
                return i;
        return -1;
    }
    const ManyFilesModel::Row &row(const QString &shown) const
    {
        const qsizetype i = rowOf(shown);
        static const ManyFilesModel::Row none;
        return i < 0 ? none : m_window->model().row(i);
    }
    QString stateText(const QString &shown) const
    {
        return m_window->model()
            .data(m_window->model().index(int(rowOf(shown)), ManyFilesModel::StateColumn), Qt::DisplayRole)
            .toString();
    }

    // A folder with one file of each kind the window tells apart.
    void mixedFolder()
    {
        put(QStringLiteral("a.txt"), Hola);
        put(QStringLiteral("b_") + upper("b") + QStringLiteral(".txt"), "b");
        put(QStringLiteral("c_") + lower("c") + QStringLiteral(".txt"), "c");
        put(QStringLiteral("d_") + upper("otro") + QStringLiteral(".txt"), "d");
        put(QStringLiteral("e_") + upper("otro") + QStringLiteral(".txt"), "e");
        put(QStringLiteral("sin punto"), "f");
        put(QStringLiteral("sub/g.txt"), "g");
        QVERIFY(QFile::link(path(QStringLiteral("a.txt")), path(QStringLiteral("enlace.txt"))));
    }

private Q_SLOTS:
    void init()
    {
        failOnQtWarnings();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_test = std::make_unique<TestServices>();
        m_menu = std::make_unique<frmPrincipal>(m_test->services);
        m_menu->show();
    }
    void cleanup()
    {
        delete m_window.data();
        m_menu.reset();
        m_test.reset();
        m_dir.reset();
        QVERIFY(visibleTopLevels().isEmpty());
    }

    // What reading a folder shows, row by row; the reading renames nothing.
    void rowsAndStates_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("stateMentions");
        QTest::newRow("untagged") << "a.txt" << State::NotTagged << upper(Hola) << "Sin HASH";
        QTest::newRow("tag right") << "b_" + upper("b") + ".txt" << State::TagCorrect << upper("b")
                                   << "HASH correcto";
        QTest::newRow("tag right in lower case")
            << "c_" + lower("c") + ".txt" << State::TagCorrect << upper("c") << "en minúsculas";
        QTest::newRow("tag wrong") << "d_" + upper("otro") + ".txt" << State::TagDifferent << upper("d")
                                   << "en el nombre " + upper("otro");
        QTest::newRow("no dot") << "sin punto" << State::NotTagged << upper("f") << "Sin HASH";
        QTest::newRow("below a subfolder") << "sub/g.txt" << State::NotTagged << upper("g") << "Sin HASH";
        // A link met in a folder could lead out of it: it is never opened.
        QTest::newRow("link") << "enlace.txt" << State::Failed << QString() << "no se siguen los enlaces";
    }
    void rowsAndStates()
    {
        QFETCH(QString, shown);
        mixedFolder();
        const QStringList before = names();
        openWindow(Purpose::Consultar, { m_dir->path() });
        QCOMPARE(m_window->sharedFolder(), m_dir->path());
        waitSettled();
        QCOMPARE(m_window->model().size(), 8);
        QVERIFY2(rowOf(shown) >= 0, qPrintable(shown));
        QTEST(row(shown).state, "state");
        QTEST(row(shown).digest, "digest");
        QFETCH(QString, stateMentions);
        QVERIFY2(stateText(shown).contains(stateMentions), qPrintable(stateText(shown)));
        QCOMPARE(names(), before);
        QVERIFY(m_test->messages.shown.isEmpty());
    }

    // "Generar Hash " tags the untagged files, and only them, once pressed.
    void generarTagsOnlyTheUntagged()
    {
        mixedFolder();
        openWindow(Purpose::Generar, { m_dir->path() });
        waitSettled();
        QCOMPARE(m_window->focusWidget(), button("cmdGenerar"));
        QTest::keyClick(button("cmdGenerar"), Qt::Key_Return);
        waitSettled();
        // The focus comes back to the button, never left on "Salir" while it was disabled.
        QCOMPARE(m_window->focusWidget(), button("cmdGenerar"));
        const QStringList expected {
            "a_" + upper(Hola) + ".txt",
            "b_" + upper("b") + ".txt",
            "c_" + lower("c") + ".txt",
            "d_" + upper("otro") + ".txt",
            "e_" + upper("otro") + ".txt",
            "enlace.txt",
            "sin punto",
            "sub/g_" + upper("g") + ".txt",
        };
        QCOMPARE(names(), expected);
        QCOMPARE(row("a_" + upper(Hola) + ".txt").state, State::TaggedNow);
        QCOMPARE(row("sub/g_" + upper("g") + ".txt").state, State::TaggedNow);
        QVERIFY(stateText("sin punto").contains(texts::noValidExtension()));
        QVERIFY(stateText("enlace.txt").contains(QStringLiteral("enlace simbólico")));
        QCOMPARE(row("d_" + upper("otro") + ".txt").state, State::TagDifferent);
        QVERIFY(m_test->messages.shown.isEmpty());
        // A second press finds nothing left to tag, and says so.
        QTest::mouseClick(button("cmdGenerar"), Qt::LeftButton);
        QCOMPARE(names(), expected);
    }

    // A folder of the walk swapped for a link to another folder, as the walk is about to enter it or
    // between the reads and the press: nothing outside is listed, read or renamed. Hidden names are
    // left out of the walk and counted in the totals.
    void swappedFolderNeverLeadsOut()
    {
        put(QStringLiteral("arbol/a/p.txt"), "p");
        put(QStringLiteral("arbol/b/p.txt"), "p");
        put(QStringLiteral("arbol/.oculto.txt"), "o");
        put(QStringLiteral("fuera/p.txt"), "fuera");
        const auto swap = [this](const QString &folder, const QString &setAside) {
            QCOMPARE(::rename(QFile::encodeName(path(folder)).constData(),
                         QFile::encodeName(path(setAside)).constData()),
                0);
            QCOMPARE(::symlink("../fuera", QFile::encodeName(path(folder)).constData()), 0);
        };
        batch::FileWalk::setBeforeDescent([&](const QString &folder) {
            if (folder.endsWith(QStringLiteral("arbol/b")))
                swap(QStringLiteral("arbol/b"), QStringLiteral("apartada-b"));
        });
        const auto unhook = qScopeGuard([] { batch::FileWalk::setBeforeDescent({}); });
        openWindow(Purpose::Generar, { path(QStringLiteral("arbol")) });
        waitSettled();
        QCOMPARE(m_window->model().size(), 1);
        QCOMPARE(row(QStringLiteral("a/p.txt")).digest, upper("p"));
        QVERIFY(control<QLabel>(m_window, QLatin1StringView("lblResumen"))
                    ->text()
                    .contains(QStringLiteral("1 nombre oculto sin incluir")));

        swap(QStringLiteral("arbol/a"), QStringLiteral("apartada-a"));
        QTest::mouseClick(button("cmdGenerar"), Qt::LeftButton);
        waitSettled();
        QCOMPARE(row(QStringLiteral("a/p.txt")).state, State::Failed);
        QCOMPARE(names(),
            (QStringList { "apartada-a/p.txt", "apartada-b/p.txt", "arbol/.oculto.txt", "fuera/p.txt" }));
        QCOMPARE(readFile(path(QStringLiteral("fuera/p.txt"))), QByteArray("fuera"));
    }

    // A file changed after its read is not renamed: the name would no longer tell its content.
    void changedSinceReadIsNotRenamed()
    {
        put(QStringLiteral("a.txt"), "a");
        put(QStringLiteral("b.txt"), "b");
        openWindow(Purpose::Generar, { path("a.txt"), path("b.txt") });
        waitSettled();
        QVERIFY(writeFile(path("b.txt"), "cambiado"));
        QTest::mouseClick(button("cmdGenerar"), Qt::LeftButton);
        waitSettled();
        QCOMPARE(names(), (QStringList { "a_" + upper("a") + ".txt", "b.txt" }));
        QCOMPARE(row("b.txt").state, State::Failed);
        QVERIFY(stateText("b.txt").contains(QStringLiteral("no se renombró")));
    }

    // One question for every file whose tag differs, with their number; only Yes renames.
    void corroborarAsksOnce_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("yes") << int(platform::vbYes) << true;
        QTest::newRow("no") << int(platform::vbNo) << false;
    }
    void corroborarAsksOnce()
    {
        QFETCH(int, answer);
        QFETCH(bool, renamed);
        mixedFolder();
        const QStringList before = names();
        openWindow(Purpose::Corroborar, { m_dir->path() });
        waitSettled();
        m_test->messages.answers = { answer };
        QTest::mouseClick(button("cmdCorroborar"), Qt::LeftButton);
        waitSettled();
        QCOMPARE(m_test->messages.shown.size(), 1);
        const ShownBox asked = m_test->messages.shown.first();
        QCOMPARE(asked.flags, 292);
        QVERIFY2(asked.text.startsWith(QStringLiteral("2 archivos llevan")), qPrintable(asked.text));
        QStringList expected = before;
        if (renamed) {
            expected.replace(expected.indexOf("d_" + upper("otro") + ".txt"), "d_" + upper("d") + ".txt");
            expected.replace(expected.indexOf("e_" + upper("otro") + ".txt"), "e_" + upper("e") + ".txt");
            expected.sort();
        }
        QCOMPARE(names(), expected);
        QCOMPARE(m_window->model().count(State::TaggedNow), renamed ? 2 : 0);
    }

    // "Salir" during the reads, and closing, leave at once and rename nothing; Escape stops the reads
    // and keeps the window, whose press then renames only what was read.
    void stoppingRenamesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Salir") << "Salir";
        QTest::newRow("close") << "close";
        QTest::newRow("Escape") << "Escape";
    }
    void stoppingRenamesNothing()
    {
        QFETCH(QString, how);
        // Sparse files long enough that the reads are still going when the window is left.
        QStringList paths;
        for (int i = 0; i < 4; ++i) {
            QFile file(path(QStringLiteral("grande%1.bin").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(4) << 30));
            paths << file.fileName();
        }
        const QStringList before = names();
        openWindow(Purpose::Generar, paths);
        QTRY_VERIFY(m_window->model().size() == 4);
        QVERIFY(m_window->isBusy());
        QVERIFY(!button("cmdGenerar")->isEnabled());
        if (how == u"Escape") {
            QTest::keyClick(m_window, Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), 10000);
            QVERIFY(m_window->isVisible());
            QVERIFY(m_window->model().count(State::Failed) > 0);
            QVERIFY(stateText(QStringLiteral("grande3.bin")).contains(QStringLiteral("lectura detenida")));
            QTest::mouseClick(button("cmdGenerar"), Qt::LeftButton);
            waitSettled();
            QCOMPARE(m_window->model().count(State::NotTagged), 0);
            QCOMPARE(m_window->model().count(State::TaggedNow) + m_window->model().count(State::Failed), 4);
            QVERIFY(names().contains(QStringLiteral("grande3.bin")));
            return;
        }
        QElapsedTimer left;
        left.start();
        if (how == u"Salir")
            QTest::mouseClick(button("cmdSalir"), Qt::LeftButton);
        else
            m_window->close();
        QVERIFY(!m_window->isVisible());
        QVERIFY(m_menu->isVisible());
        flushDeletes();
        QVERIFY(!m_window);
        QVERIFY2(left.elapsed() < 2000, "the reads did not stop");
        QCOMPARE(names(), before);
    }

    // "Copiar lista" and "Guardar lista…" write md5sum's lines, escapes included; md5sum -c and
    // marbeto-cli comprobar accept the saved list.
    void copyAndSave()
    {
        put(QStringLiteral("a.txt"), Hola);
        put(QStringLiteral("sub/con\\barra.txt"), "barra");
        put(QStringLiteral("sub/dos\nlíneas.txt"), "dos");
        openWindow(Purpose::Consultar, { m_dir->path() });
        waitSettled();
        const QByteArray expected = lower(Hola).toLatin1() + "  a.txt\n" + "\\" + lower("barra").toLatin1()
            + "  sub/con\\\\barra.txt\n" + "\\" + lower("dos").toLatin1() + "  sub/dos\\nl\xc3\xadneas.txt\n";
        QTest::mouseClick(button("cmdCopiar"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text().toUtf8(), expected);

        const QString list = path(QStringLiteral("sumas.md5"));
        m_test->dialogs.saveAnswers = { list };
        QTest::mouseClick(button("cmdGuardar"), Qt::LeftButton);
        QCOMPARE(readFile(list), expected);
        QVERIFY(m_test->messages.shown.isEmpty());

        const clirun::Ran md5sum
            = clirun::spawn(platform::encodePath(m_dir->path()), { "md5sum", "-c", "sumas.md5" });
        QCOMPARE(md5sum.status, 0);
        const clirun::Ran cli = clirun::runCli(m_dir->path(), { QStringLiteral("comprobar"), list });
        QCOMPARE(cli.status, 0);
        QCOMPARE(cli.out.count(": CORRECTO"), 3);

        // A list saved outside the files' folder names them by their whole paths.
        QTemporaryDir elsewhere;
        m_test->dialogs.saveAnswers = { elsewhere.filePath(QStringLiteral("fuera.md5")) };
        QTest::mouseClick(button("cmdGuardar"), Qt::LeftButton);
        QVERIFY(readFile(elsewhere.filePath(QStringLiteral("fuera.md5")))
                    .startsWith(lower(Hola).toLatin1() + "  " + platform::encodePath(path("a.txt")) + "\n"));
    }

    // Ctrl+C in the table copies the selected rows only.
    void ctrlCCopiesSelectedRows()
    {
        put(QStringLiteral("a.txt"), "a");
        put(QStringLiteral("b.txt"), "b");
        put(QStringLiteral("c.txt"), "c");
        openWindow(Purpose::Consultar, { m_dir->path() });
        waitSettled();
        auto *table = control<QTableView>(m_window, QStringLiteral("grdArchivos"));
        QApplication::setActiveWindow(m_window);
        table->setFocus();
        table->selectRow(0);
        table->selectionModel()->select(
            m_window->model().index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QApplication::clipboard()->clear();
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
            lower("a") + QStringLiteral("  a.txt\n") + lower("c") + QStringLiteral("  c.txt\n"));
    }

    // A pasted digest marks the rows whose content has it, whatever its case and the blanks about it.
    void compareField_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("matches");
        QTest::newRow("upper case") << upper("x") << 2;
        QTest::newRow("lower case, blanks about") << "  " + lower("x") + "\t\n" << 2;
        QTest::newRow("another digest") << upper("nada") << 0;
        QTest::newRow("not a digest") << "hola" << 0;
        QTest::newRow("nothing") << "" << 0;
    }
    void compareField()
    {
        QFETCH(QString, pasted);
        QFETCH(int, matches);
        put(QStringLiteral("a.txt"), "x");
        put(QStringLiteral("b.txt"), "y");
        put(QStringLiteral("c.txt"), "x");
        openWindow(Purpose::Consultar, { m_dir->path() });
        waitSettled();
        control<QLineEdit>(m_window, QStringLiteral("txtComparar"))->setText(pasted);
        int marked = 0;
        for (qsizetype i = 0; i < m_window->model().size(); ++i)
            marked += m_window->model().matchesCompared(i) ? 1 : 0;
        QCOMPARE(marked, matches);
        QVERIFY(!m_window->model().matchesCompared(rowOf(QStringLiteral("b.txt"))));
        const QString summary = control<QLabel>(m_window, QStringLiteral("lblResumen"))->text();
        if (matches > 0)
            QVERIFY2(summary.contains(QStringLiteral("%1 archivos tienen el HASH pegado").arg(matches)),
                qPrintable(summary));
        else if (!pasted.isEmpty())
            QVERIFY2(summary.contains(pasted == u"hola" ? QStringLiteral("no es un HASH")
                                                        : QStringLiteral("Ningún archivo")),
                qPrintable(summary));
    }

    // A list is checked as marbeto-cli checks it, from the list's folder; nothing can be renamed.
    void checksAList()
    {
        put(QStringLiteral("a.txt"), "a");
        put(QStringLiteral("sub/b.txt"), "b");
        const QString list = put(QStringLiteral("lista.md5"),
            lower("a").toLatin1() + "  a.txt\n# comentario\n"
                + "MD5 (sub/b.txt) = " + upper("otro").toLatin1() + "\nesto no es una línea\n"
                + upper("c").toLatin1() + " *falta.txt\n");
        openWindow(Purpose::Comprobar, { list });
        waitSettled();
        QCOMPARE(m_window->model().size(), 3);
        QCOMPARE(row(QStringLiteral("a.txt")).state, State::TagCorrect);
        QCOMPARE(row(QStringLiteral("sub/b.txt")).state, State::TagDifferent);
        QVERIFY(
            stateText(QStringLiteral("sub/b.txt")).contains(QStringLiteral("en la lista ") + upper("otro")));
        QCOMPARE(row(QStringLiteral("falta.txt")).state, State::Failed);
        QVERIFY(!button("cmdGenerar")->isEnabled());
        QVERIFY(!button("cmdCorroborar")->isEnabled());
        QVERIFY(control<QLabel>(m_window, QStringLiteral("lblResumen"))
                    ->text()
                    .contains(QStringLiteral("1 línea mal formada")));
    }

    // Dropped on the menu: a folder or several files open the window, one file the screen its name
    // calls for; a move is taken as a copy.
    void dropOnTheMenu_data()
    {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QString>("opened");
        QTest::newRow("folder") << QStringList { "sub" } << "frmVariosArchivos";
        QTest::newRow("two files") << QStringList { "a.txt", "sub/b.txt" } << "frmVariosArchivos";
        QTest::newRow("one file") << QStringList { "a.txt" } << "frmAgregoHash";
    }
    void dropOnTheMenu()
    {
        QFETCH(QStringList, dropped);
        QFETCH(QString, opened);
        put(QStringLiteral("a.txt"), "a");
        put(QStringLiteral("sub/b.txt"), "b");
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &name : dropped)
            urls << QUrl::fromLocalFile(path(name));
        data.setUrls(urls);
        const QPoint at = m_menu->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_menu.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_menu.get(), &drop);
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QTRY_VERIFY(topLevel(opened));
        QVERIFY(!m_menu->isVisible());
        m_window = qobject_cast<frmVariosArchivos *>(topLevel(opened));
        if (m_window) {
            waitSettled();
            QCOMPARE(m_window->model().size(), dropped.size() == 1 ? 1 : 2);
        } else {
            QWidget *screen = m_menu->currentScreen();
            QVERIFY(screen);
            QCOMPARE(control<QLineEdit>(screen, QStringLiteral("Text1(0)"))->text(), path("a.txt"));
            delete screen;
        }
        QCOMPARE(names(), (QStringList { "a.txt", "sub/b.txt" }));
    }

    // Every control is reached with Tab, in order, and has a name for screen readers.
    void keyboardAndNames()
    {
        put(QStringLiteral("a.txt"), "a");
        put(QStringLiteral("b.txt"), "b");
        openWindow(Purpose::Consultar, { m_dir->path() });
        waitSettled();
        const QStringList order { "txtComparar", "grdArchivos", "cmdGenerar", "cmdCorroborar", "cmdCopiar",
            "cmdGuardar", "cmdSalir" };
        QWidget *at = control<QWidget>(m_window, order.first());
        for (const QString &name : order) {
            QCOMPARE(at->objectName(), name);
            QVERIFY2(!at->accessibleName().isEmpty(), qPrintable(name));
            QVERIFY(at->focusPolicy() & Qt::TabFocus);
            at = at->nextInFocusChain();
            while (!(at->focusPolicy() & Qt::TabFocus) || !at->isEnabled() || !at->isVisible())
                at = at->nextInFocusChain();
        }
        QCOMPARE(at->objectName(), order.first());
        QVERIFY(!control<QWidget>(m_window, QStringLiteral("prgAvance"))->accessibleName().isEmpty());
    }

    // Twenty thousand files: the window never goes 100 ms without answering. Built with the address
    // sanitizer every step takes two to three times as long, and the window's usual longest wait there
    // is already 35 to 50 ms, so that build is held to three times the bound.
    void answersThroughTwentyThousandFiles()
    {
#ifdef __SANITIZE_ADDRESS__
        constexpr qint64 Unanswered = 300;
#else
        constexpr qint64 Unanswered = 100;
#endif
        QDir(m_dir->path()).mkpath(QStringLiteral("muchos"));
        for (int i = 0; i < 20000; ++i)
            QVERIFY(writeFile(path(QStringLiteral("muchos/%1.txt").arg(i, 5, 10, QLatin1Char('0'))),
                QByteArray::number(i)));
        qint64 longest = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();
        openWindow(Purpose::Generar, { path(QStringLiteral("muchos")), path(QStringLiteral("otro")) });
        sinceTick.restart();
        longest = 0;
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), 120000);
        QCOMPARE(m_window->model().size(), 20001);
        QCOMPARE(m_window->model().count(State::NotTagged), 20000);
        QCOMPARE(row(QStringLiteral("muchos/12345.txt")).digest, upper("12345"));
        QTest::mouseClick(button("cmdGenerar"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), 120000);
        QCOMPARE(m_window->model().count(State::TaggedNow), 20000);
        QVERIFY2(longest < Unanswered, qPrintable(QStringLiteral("%1 ms without an answer").arg(longest)));
    }
};

QTEST_MAIN(TestManyFiles)
#include "tst_many_files.moc"
