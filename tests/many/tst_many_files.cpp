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
#include "platform/SystemErrors.h"
#include "shell/frmPrincipal.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using State = ManyFilesModel::State;
using Purpose = frmVariosArchivos::Purpose;

// When another program writes the file.
enum class Writer { AfterTheRead, DuringTheRead, AtThePress };

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Writer)

namespace {

// Five bytes, so the rows that hold it are expected to show "5 bytes" and not the singular "1
// byte" of the one-letter files.
const QByteArray Hola = "hola\n";
// Turns md5Upper's bytes into a QString through Latin-1. The tests build tagged names and the
// expected digest cells from this form.
QString upper(const QByteArray &content)
{
    return QString::fromLatin1(md5Upper(content));
}
// The lower-case form, as md5sum writes its lines and as the "tag right in lower case" name
// carries it.
QString lower(const QByteArray &content)
{
    return upper(content).toLower();
}

} // namespace

// init builds a new temporary folder, fake services and the menu for each test slot, and cleanup
// tears them down. Because of this, no file, answer queue or window carries over from one test to
// the next.
class TestManyFiles : public QObject
{
    Q_OBJECT

private:
    // The files of one test. Resetting it in cleanup removes everything the test wrote, including
    // renamed files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The fake services the window talks to in place of real boxes and dialogs. Tests queue
    // answers in messages.answers and dialogs.*Answers, then read what was shown from
    // messages.shown and desktop.opened.
    std::unique_ptr<TestServices> m_test;
    // Every window is opened through the menu, as the application does, so the menu's own hiding
    // and showing is exercised as well.
    std::unique_ptr<frmPrincipal> m_menu;
    // A QPointer, so it turns null once the window deletes itself. The stopping tests rely on this
    // after flushDeletes, and cleanup can delete data() whether or not the window is still alive.
    QPointer<frmVariosArchivos> m_window;

    // Only joins the name to the folder: it neither creates nor checks the file.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Creates the parent folders first, so a name such as "sub/g.txt" also makes "sub". Returns
    // the path, or an empty string if the write failed, so the result can be handed straight to
    // the window as a list.
    QString put(const QString &name, const QByteArray &content) const
    {
        QDir(m_dir->path()).mkpath(QFileInfo(path(name)).path());
        return writeFile(path(name), content) ? path(name) : QString();
    }
    // Lists every file under the folder, recursively, including hidden ones and System entries
    // such as links. Paths are made relative by cutting the folder and its slash, so
    // "<folder>/sub/g.txt" becomes "sub/g.txt". The list is sorted so comparisons do not depend on
    // the order of the directory.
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
    // Fails the test if the menu gives back no window.
    void openWindow(Purpose purpose, const QStringList &paths)
    {
        m_window = m_menu->openManyFiles({ purpose, paths });
        QVERIFY(m_window);
    }
    // Polls for up to 30 s while processing events, so the results of background reads and renames
    // reach the model before any check.
    void waitSettled() { QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), 30000); }
    QPushButton *button(const char *name) const
    {
        // Looks the button up by its object name, the same names used in the keyboard order test.
        return control<QPushButton>(m_window, QLatin1StringView(name));
    }
    // Searches in the model's own order, not in the sorted or filtered view, and returns -1 when
    // no row shows that name.
    qsizetype rowOf(const QString &shown) const
    {
        for (qsizetype i = 0; i < m_window->model().size(); ++i)
            if (m_window->model().row(i).file.shownName == shown)
                return i;
        return -1;
    }
    // When there is no such row it returns a static default Row, so a later field comparison reads
    // an empty row rather than an index out of range.
    const ManyFilesModel::Row &row(const QString &shown) const
    {
        const qsizetype i = rowOf(shown);
        static const ManyFilesModel::Row none;
        return i < 0 ? none : m_window->model().row(i);
    }
    // Reads the state cell from the model rather than the view, so sorting or the problems filter
    // cannot change which row is read.
    QString stateText(const QString &shown) const
    {
        return m_window->model()
            .data(m_window->model().index(int(rowOf(shown)), ManyFilesModel::StateColumn), Qt::DisplayRole)
            .toString();
    }

    // A folder with one file of each kind the window tells apart.
    void mixedFolder()
    {
        // Untagged, with Hola's five bytes.
        put(QStringLiteral("a.txt"), Hola);
        // Carries the digest of its own content in upper case, so it is "tag right".
        put(QStringLiteral("b_") + upper("b") + QStringLiteral(".txt"), "b");
        // The same kind of tag, written in lower case.
        put(QStringLiteral("c_") + lower("c") + QStringLiteral(".txt"), "c");
        // Tagged with the digest of "otro" but holding "d", so its tag differs from its content.
        put(QStringLiteral("d_") + upper("otro") + QStringLiteral(".txt"), "d");
        // A second differing tag. This gives the Corroborar question its count of 2.
        put(QStringLiteral("e_") + upper("otro") + QStringLiteral(".txt"), "e");
        // A name with no extension, which Generar will not rename.
        put(QStringLiteral("sin punto"), "f");
        // Below a subfolder, so its shown name keeps the relative "sub/" part.
        put(QStringLiteral("sub/g.txt"), "g");
        // A symbolic link to a.txt. It is the eighth entry, which makes rowsAndStates expect eight
        // rows.
        QVERIFY(QFile::link(path(QStringLiteral("a.txt")), path(QStringLiteral("enlace.txt"))));
    }

private Q_SLOTS:
    // failOnQtWarnings turns any Qt warning into a failure. The menu is shown so that tests can
    // check it is hidden and shown again around the window.
    void init()
    {
        failOnQtWarnings();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_test = std::make_unique<TestServices>();
        m_menu = std::make_unique<frmPrincipal>(m_test->services);
        m_menu->show();
    }
    // The window is deleted first, while the menu and services it uses still exist, then
    // everything else in reverse order of creation. The final check fails any test that leaves a
    // box, screen or window visible.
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
        // Each row names one file of mixedFolder and what its row must hold.
        QTest::addColumn<QString>("shown");
        // The State column is possible because of Q_DECLARE_METATYPE(State) above.
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("stateMentions");
        QTest::addColumn<QString>("size");
        // The digest column shows the content's digest even when the name carries no tag.
        QTest::newRow("untagged") << "a.txt" << State::NotTagged << upper(Hola) << "Sin HASH"
                                  << "5 bytes";
        QTest::newRow("tag right") << "b_" + upper("b") + ".txt" << State::TagCorrect << upper("b")
                                   << "HASH correcto"
                                   << "1 byte";
        // A lower-case tag is still correct; the state text is expected to mention the case.
        QTest::newRow("tag right in lower case")
            << "c_" + lower("c") + ".txt" << State::TagCorrect << upper("c") << "en minúsculas"
            << "1 byte";
        // The digest column shows the digest of the content, "d", not the digest written in the
        // name.
        QTest::newRow("tag wrong") << "d_" + upper("otro") + ".txt" << State::TagDifferent << upper("d")
                                   << "HASH distinto"
                                   << "1 byte";
        QTest::newRow("no dot") << "sin punto" << State::NotTagged << upper("f") << "Sin HASH"
                                << "1 byte";
        // The shown name keeps the subfolder, relative to the opened folder.
        QTest::newRow("below a subfolder") << "sub/g.txt" << State::NotTagged << upper("g") << "Sin HASH"
                                           << "1 byte";
        // A link met in a folder could lead out of it: it is never opened.
        QTest::newRow("link") << "enlace.txt" << State::Failed << QString() << "no se siguen los enlaces"
                              << "5 bytes";
    }
    // Only the name comes from QFETCH; the other columns are compared through QTEST against the
    // current data row.
    void rowsAndStates()
    {
        QFETCH(QString, shown);
        mixedFolder();
        // Taken before the window opens, so the check at the end proves that reading renamed
        // nothing.
        const QStringList before = names();
        openWindow(Purpose::Consultar, { m_dir->path() });
        // With a single folder opened, that folder itself is the shared one.
        QCOMPARE(m_window->sharedFolder(), m_dir->path());
        waitSettled();
        // Eight: the seven regular files and the link.
        QCOMPARE(m_window->model().size(), 8);
        QVERIFY2(rowOf(shown) >= 0, qPrintable(shown));
        QTEST(row(shown).state, "state");
        QTEST(row(shown).digest, "digest");
        QFETCH(QString, stateMentions);
        // A containment check, because the state text may say more than the key words.
        QVERIFY2(stateText(shown).contains(stateMentions), qPrintable(stateText(shown)));
        // The size is shown as text with its unit, singular for one byte.
        QTEST(
            m_window->model()
                .data(m_window->model().index(int(rowOf(shown)), ManyFilesModel::SizeColumn), Qt::DisplayRole)
                .toString(),
            "size");
        QCOMPARE(names(), before);
        // Reading alone must show no box at all.
        QVERIFY(m_test->messages.shown.isEmpty());
    }

    // "Generar Hash " tags the untagged files, and only them, once pressed and agreed to.
    void generarTagsOnlyTheUntagged()
    {
        // The window is opened for Generar, so it is ready to rename, which is why the focus check
        // that follows matters.
        mixedFolder();
        openWindow(Purpose::Generar, { m_dir->path() });
        waitSettled();
        // Opened to tag, the window still waits on the table: one Enter must not rename.
        QCOMPARE(m_window->focusWidget(), control<QTableView>(m_window, QStringLiteral("grdArchivos")));
        // Return on a focused button activates it; this is how a keyboard user would press it.
        button("cmdGenerar")->setFocus();
        // The one queued Yes answers the question box.
        m_test->messages.answers = { platform::vbYes };
        QTest::keyClick(button("cmdGenerar"), Qt::Key_Return);
        waitSettled();
        // The focus comes back to the button, never left on "Salir" while it was disabled.
        QCOMPARE(m_window->focusWidget(), button("cmdGenerar"));
        // Sorted as names() sorts. Only a.txt and sub/g.txt gain tags: right tags, differing tags,
        // the link and the name without an extension keep their names.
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
        // TaggedNow marks the renames of this run.
        QCOMPARE(row("a_" + upper(Hola) + ".txt").state, State::TaggedNow);
        QCOMPARE(row("sub/g_" + upper("g") + ".txt").state, State::TaggedNow);
        // The row without an extension is told apart through the shared wording in texts.
        QVERIFY(stateText("sin punto").contains(texts::noValidExtension()));
        QVERIFY(stateText("enlace.txt").contains(QStringLiteral("enlace simbólico")));
        // Generar leaves differing tags alone; changing them is Corroborar's task.
        QCOMPARE(row("d_" + upper("otro") + ".txt").state, State::TagDifferent);
        // The new name is in the name column; the state says no more than that.
        QCOMPARE(stateText("a_" + upper(Hola) + ".txt"), QStringLiteral("Marcado ahora"));
        // Only the question was shown. It is cleared so that the second press starts from an empty
        // record.
        QCOMPARE(m_test->messages.shown.size(), 1);
        m_test->messages.shown.clear();
        // A second press finds nothing left to tag, and says so.
        QTest::mouseClick(button("cmdGenerar"), Qt::LeftButton);
        QCOMPARE(names(), expected);
    }

    // A rename that cannot be done says why in the system's words, and a file reached by two names is
    // renamed once; the others go on.
    void renameFailuresSayWhy()
    {
        // The name a.txt would get is already taken, by a file with other content.
        const QString taken = "a_" + upper("a") + ".txt";
        put(QStringLiteral("a.txt"), "a");
        put(taken, "otro");
        put(QStringLiteral("b.txt"), "b");
        // A hard link, so b.txt and c.txt are the same file under two names.
        QVERIFY(
            ::link(QFile::encodeName(path("b.txt")).constData(), QFile::encodeName(path("c.txt")).constData())
            == 0);
        // Generar over the whole folder, after the reads have settled.
        openWindow(Purpose::Generar, { m_dir->path() });
        waitSettled();
        m_test->messages.answers = { platform::vbYes };
        QTest::mouseClick(button("cmdGenerar"), Qt::LeftButton);
        waitSettled();
        const QString bTagged = "b_" + upper("b") + ".txt";
        // a.txt keeps its name, b.txt is tagged, and c.txt stays: renaming one name of the file is
        // enough.
        QCOMPARE(names(), (QStringList { "a.txt", taken, bTagged, "c.txt" }));
        QCOMPARE(row("a.txt").state, State::Failed);
        // The exact wording, including the name that was already there.
        QCOMPARE(stateText("a.txt"),
            QStringLiteral("Error: no se renombró: ya existe «%1»; los dos archivos quedan como estaban")
                .arg(taken));
        // The file that held the name is not overwritten.
        QCOMPARE(readFile(path(taken)), QByteArray("otro"));
        QCOMPARE(row(bTagged).state, State::TaggedNow);
        // c.txt is not renamed a second time; its state names the tagged name of the same file.
        QCOMPARE(row("c.txt").state, State::NotTagged);
        QCOMPARE(stateText("c.txt"),
            QStringLiteral("Sin HASH: es el mismo archivo que «%1», ya renombrado").arg(bTagged));
    }

    // A folder of the walk swapped for a link to another folder, as the walk is about to enter it or
    // between the reads and the press: nothing outside is listed, read or renamed. Hidden names are
    // left out of the walk and counted in the totals.
    void swappedFolderNeverLeadsOut()
    {
        // Two folders whose files share a name and content, a hidden file, and a folder outside
        // the walked tree.
        put(QStringLiteral("arbol/a/p.txt"), "p");
        put(QStringLiteral("arbol/b/p.txt"), "p");
        put(QStringLiteral("arbol/.oculto.txt"), "o");
        put(QStringLiteral("fuera/p.txt"), "fuera");
        // Moves the folder aside, then puts in its place a relative link to "../fuera". Because
        // the link sits inside arbol, it resolves to the test's fuera folder.
        const auto swap = [this](const QString &folder, const QString &setAside) {
            QCOMPARE(::rename(QFile::encodeName(path(folder)).constData(),
                         QFile::encodeName(path(setAside)).constData()),
                0);
            QCOMPARE(::symlink("../fuera", QFile::encodeName(path(folder)).constData()), 0);
        };
        // The hook is called with each folder just before the walk enters it. Swapping arbol/b at
        // that moment turns it into a link between the check and the descent.
        batch::FileWalk::setBeforeDescent([&](const QString &folder) {
            if (folder.endsWith(QStringLiteral("arbol/b")))
                swap(QStringLiteral("arbol/b"), QStringLiteral("apartada-b"));
        });
        // The hook is set on the class, not on one window, so the guard clears it on every exit,
        // early returns included, before it can reach later tests.
        const auto unhook = qScopeGuard([] { batch::FileWalk::setBeforeDescent({}); });
        openWindow(Purpose::Generar, { path(QStringLiteral("arbol")) });
        waitSettled();
        // Only a/p.txt: neither b's file nor anything in fuera is listed, and the hidden file is
        // left out.
        QCOMPARE(m_window->model().size(), 1);
        QCOMPARE(row(QStringLiteral("a/p.txt")).digest, upper("p"));
        // The hidden file is not listed but still counted in the summary.
        QVERIFY(control<QLabel>(m_window, QLatin1StringView("lblResumen"))
                    ->text()
                    .contains(QStringLiteral("1 nombre oculto sin incluir")));

        // Now the swap happens after the reads and before the press.
        swap(QStringLiteral("arbol/a"), QStringLiteral("apartada-a"));
        m_test->messages.answers = { platform::vbYes };
        QTest::mouseClick(button("cmdGenerar"), Qt::LeftButton);
        waitSettled();
        // The rename is refused rather than done through the link.
        QCOMPARE(row(QStringLiteral("a/p.txt")).state, State::Failed);
        // Both set-aside files and the outside file keep their names; the two links under arbol
        // are not files, so they are not listed.
        QCOMPARE(names(),
            (QStringList { "apartada-a/p.txt", "apartada-b/p.txt", "arbol/.oculto.txt", "fuera/p.txt" }));
        // The outside file's content is untouched too.
        QCOMPARE(readFile(path(QStringLiteral("fuera/p.txt"))), QByteArray("fuera"));
    }

    // A file changed after its read, written during it or held open for writing at the press is not
    // renamed: the name would not tell its content. The others are.
    void aFileWrittenIsNotRenamed_data()
    {
        // When another writer touches b.txt, and the words the row must then contain.
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<QString>("says");
        QTest::newRow("written after the read")
            << Writer::AfterTheRead << QStringLiteral("el archivo cambió después de leerlo");
        // Larger than what is read ahead whole, so that it is read in pieces.
        QTest::newRow("opened for writing during the read")
            << Writer::DuringTheRead
            << QStringLiteral("otro programa lo abrió para escribir mientras se leía");
        // The file is only held open, with nothing written.
        QTest::newRow("held open for writing at the press")
            << Writer::AtThePress << QStringLiteral("otro programa lo tiene abierto para escribir");
    }
    // a.txt is renamed in every case; b.txt never is.
    void aFileWrittenIsNotRenamed()
    {
        QFETCH(Writer, writer);
        QFETCH(QString, says);
        // 3 << 20 is 3,145,728 bytes of 'b'.
        const QByteArray content(3 << 20, 'b');
        put(QStringLiteral("a.txt"), "a");
        put(QStringLiteral("b.txt"), content);
        {
            // Built only for DuringTheRead and scoped to this block, so it lives only through the
            // read and is gone before the press.
            std::optional<WriterMidRead> midRead;
            if (writer == Writer::DuringTheRead)
                midRead.emplace(path("b.txt"));
            openWindow(Purpose::Generar, { path("a.txt"), path("b.txt") });
            waitSettled();
            // Checks that the write really came during the read, so the case is not passing for a
            // different reason.
            if (midRead)
                QVERIFY(midRead->cameIn());
        }
        // -1 means nothing is held. The guard closes the descriptor on every exit, failed checks
        // included, so the file is not left open afterwards.
        int held = -1;
        const auto closeHeld = qScopeGuard([&held] {
            if (held >= 0)
                ::close(held);
        });
        // New content after the digest was taken, so the digest no longer fits.
        if (writer == Writer::AfterTheRead)
            QVERIFY(writeFile(path("b.txt"), "cambiado"));
        if (writer == Writer::AtThePress) {
            // Opened for writing but never written. O_CLOEXEC keeps any process spawned later from
            // inheriting the descriptor.
            held = ::open(QFile::encodeName(path("b.txt")).constData(), O_WRONLY | O_CLOEXEC);
            QVERIFY(held >= 0);
        }
        m_test->messages.answers = { platform::vbYes };
        QTest::mouseClick(button("cmdGenerar"), Qt::LeftButton);
        waitSettled();
        // a.txt is still renamed: one refused file does not stop the others.
        QCOMPARE(names(), (QStringList { "a_" + upper("a") + ".txt", "b.txt" }));
        QCOMPARE(row("b.txt").state, State::Failed);
        // Checked by containment, with the full state text shown if it fails.
        QVERIFY2(stateText("b.txt").contains(says), qPrintable(stateText("b.txt")));
    }

    // One question before the renames, No the default, with the number and the names; only Yes renames.
    void asksOnceBeforeRenaming_data()
    {
        // The button to press, the answer queued for the question, and what the question must
        // show.
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("listed");
        // A link and a name without an extension are not renamed: they are not counted.
        const QStringList untagged { "a.txt", "sub/g.txt" };
        // Corroborar would change these two tags.
        const QStringList differing { "d_" + upper("otro") + ".txt", "e_" + upper("otro") + ".txt" };
        // Each button with each answer, which gives four rows.
        for (const int answer : { int(platform::vbYes), int(platform::vbNo) }) {
            const char *said = answer == platform::vbYes ? "yes" : "no";
            // Generar counts only the untagged files.
            QTest::addRow("generar, %s", said) << "cmdGenerar" << answer << "Generar Hash"
                                               << "Se agregará el HASH al nombre de 2 archivos." << untagged;
            // Corroborar counts only the differing tags.
            QTest::addRow("corroborar, %s", said)
                << "cmdCorroborar" << answer << "Corroborar Hash"
                << "Se cambiará el HASH en el nombre de 2 archivos." << differing;
        }
    }
    // Opened to consult, yet both rename buttons work.
    void asksOnceBeforeRenaming()
    {
        QFETCH(QString, press);
        QFETCH(int, answer);
        QFETCH(QStringList, listed);
        mixedFolder();
        // Taken before the window opens, so the No case can prove nothing changed.
        const QStringList before = names();
        openWindow(Purpose::Consultar, { m_dir->path() });
        waitSettled();
        // The only answer: a second box would find no answer left.
        m_test->messages.answers = { answer };
        QTest::mouseClick(button(qPrintable(press)), Qt::LeftButton);
        waitSettled();
        // Exactly one question, whatever the answer.
        QCOMPARE(m_test->messages.shown.size(), 1);
        const ShownBox asked = m_test->messages.shown.first();
        // The flags are added together: Yes and No buttons, the question icon, and the second
        // button (No) as the default.
        QCOMPARE(asked.flags, platform::vbYesNo + platform::vbQuestion + platform::vbDefaultButton2);
        QTEST(asked.title, "title");
        QTEST(asked.text, "text");
        // Both sides are sorted, because the order of names in the box is not what is being
        // tested.
        QStringList names = asked.names;
        names.sort();
        listed.sort();
        QCOMPARE(names, listed);
        // No renames nothing, marks nothing as TaggedNow, and leaves nothing to undo.
        if (answer == platform::vbNo) {
            QCOMPARE(this->names(), before);
            QCOMPARE(m_window->model().count(State::TaggedNow), 0);
            QVERIFY(!button("cmdDeshacer")->isEnabled());
            return;
        }
        QVERIFY(this->names() != before);
        // Renames done by Corroborar are counted as TaggedNow too.
        QCOMPARE(m_window->model().count(State::TaggedNow), listed.size());
        QVERIFY(button("cmdDeshacer")->isEnabled());
    }

    // The question as the program shows it: No is the default, and Escape answers No.
    void questionDefaultsToNo()
    {
        // The real message box service, not the fake, so the real default button and the real key
        // handling are tested.
        platform::MessageBoxService real;
        // Presses Escape in the next box that opens.
        ModalAnswerer escape([](QWidget *box) { QTest::keyClick(box, Qt::Key_Escape); });
        // Escape gives No.
        QCOMPARE(real.MsgBoxWithList(nullptr, QStringLiteral("Se agregará el HASH al nombre de 2 archivos."),
                     platform::vbYesNo + platform::vbQuestion + platform::vbDefaultButton2,
                     QStringLiteral("Generar Hash"), { QStringLiteral("a.txt"), QStringLiteral("b.txt") }),
            int(platform::vbNo));
        // Proves the box really appeared and was answered, not that the wait ran out.
        QVERIFY(!escape.timedOut());
        QString details;
        // Reads the details, then presses Return. With No as the default, Return also answers No.
        ModalAnswerer enter([&details](QWidget *box) {
            details = static_cast<QMessageBox *>(box)->detailedText();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(real.MsgBoxWithList(nullptr, QStringLiteral("Se agregará el HASH al nombre de 2 archivos."),
                     platform::vbYesNo + platform::vbQuestion + platform::vbDefaultButton2,
                     QStringLiteral("Generar Hash"), { QStringLiteral("a.txt"), QStringLiteral("b.txt") }),
            int(platform::vbNo));
        // The names are listed in the details, one per line.
        QCOMPARE(details, QStringLiteral("a.txt\nb.txt"));
    }

    // "Deshacer" gives the last run's files their names back, after a question, each only if it is
    // still the file renamed and its old name is free.
    void deshacer_data()
    {
        // What happens between the rename and Deshacer, the answer to its question, and b's state
        // text afterwards.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("bSays");
        // Back to the untagged state.
        QTest::newRow("all back") << "" << int(platform::vbYes) << "Sin HASH";
        // Answering No keeps b's state from the rename.
        QTest::newRow("answered No") << "" << int(platform::vbNo) << "Marcado ahora";
        // b's tagged file is rewritten after the rename, so it no longer matches its tagged name.
        QTest::newRow("changed since the rename")
            << "change" << int(platform::vbYes) << "No se pudo deshacer: el archivo cambió después de leerlo";
        // A new b.txt takes the old name.
        QTest::newRow("old name taken")
            << "take" << int(platform::vbYes)
            << "No se pudo deshacer: ya existe «b.txt»; los dos archivos quedan como "
               "estaban";
    }
    // a.txt is always free to come back, so only b's outcome varies between the rows.
    void deshacer()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, answer);
        QFETCH(QString, bSays);
        put(QStringLiteral("a.txt"), "a");
        put(QStringLiteral("b.txt"), "b");
        openWindow(Purpose::Consultar, { m_dir->path() });
        waitSettled();
        // There is nothing to undo before any rename.
        QVERIFY(!button("cmdDeshacer")->isEnabled());
        m_test->messages.answers = { platform::vbYes };
        // Generar pressed in a window opened to consult.
        QTest::mouseClick(button("cmdGenerar"), Qt::LeftButton);
        waitSettled();
        const QString aTagged = "a_" + upper("a") + ".txt";
        const QString bTagged = "b_" + upper("b") + ".txt";
        QCOMPARE(names(), (QStringList { aTagged, bTagged }));
        // Rewrites the tagged file's content.
        if (meanwhile == u"change")
            QVERIFY(writeFile(path(bTagged), "cambiado"));
        else if (meanwhile == u"take")
            put(QStringLiteral("b.txt"), "otro");
        // Cleared so that only Deshacer's question is counted.
        m_test->messages.shown.clear();
        m_test->messages.answers = { answer };
        QTest::mouseClick(button("cmdDeshacer"), Qt::LeftButton);
        waitSettled();
        QCOMPARE(m_test->messages.shown.size(), 1);
        QCOMPARE(m_test->messages.shown.first().title, QStringLiteral("Deshacer"));
        // The question counts both of the last run's files, even when one of them will not come
        // back.
        QCOMPARE(m_test->messages.shown.first().text,
            QStringLiteral("Se devolverá su nombre anterior a 2 archivos."));
        QCOMPARE(m_test->messages.shown.first().flags,
            platform::vbYesNo + platform::vbQuestion + platform::vbDefaultButton2);
        // No renames nothing and keeps the button on for a later try.
        if (answer == platform::vbNo) {
            QCOMPARE(names(), (QStringList { aTagged, bTagged }));
            QVERIFY(button("cmdDeshacer")->isEnabled());
            return;
        }
        QVERIFY(names().contains(QStringLiteral("a.txt")));
        QCOMPARE(row(QStringLiteral("a.txt")).state, State::NotTagged);
        // In the two failing cases b keeps its tagged name.
        const QString bShown = meanwhile.isEmpty() ? QStringLiteral("b.txt") : bTagged;
        QVERIFY(names().contains(bShown));
        QCOMPARE(stateText(bShown), bSays);
        // The file that took the old name is left as it was.
        if (meanwhile == u"take")
            QCOMPARE(readFile(path(QStringLiteral("b.txt"))), QByteArray("otro"));
        // Done once: the button turns off.
        QVERIFY(!button("cmdDeshacer")->isEnabled());
    }

    // A header's click sorts by its column: sizes as numbers, states with the problems first; the
    // copied list keeps every row in the order found, whatever the sort and the filter.
    void sortingAndFilter_data()
    {
        // Which header is clicked, and the order of names the view must then show.
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("order");
        // Problems first: the missing file's error, then the differing tag, then the untagged
        // file, and the right tag last.
        QTest::newRow("state") << int(ManyFilesModel::StateColumn)
                               << QStringList { "falta.txt", "d_" + upper("otro") + ".txt", "a.txt",
                                      "b_" + upper("bb") + ".txt" };
        // The missing file comes first, having no size, then 2, 10 and 100 bytes, which shows
        // sizes are compared as numbers and not as text.
        QTest::newRow("size") << int(ManyFilesModel::SizeColumn)
                              << QStringList { "falta.txt", "b_" + upper("bb") + ".txt",
                                     "d_" + upper("otro") + ".txt", "a.txt" };
        // Alphabetical order.
        QTest::newRow("name") << int(ManyFilesModel::NameColumn)
                              << QStringList { "a.txt", "b_" + upper("bb") + ".txt",
                                     "d_" + upper("otro") + ".txt", "falta.txt" };
    }
    // The missing file gives the error row.
    void sortingAndFilter()
    {
        QFETCH(int, column);
        QFETCH(QStringList, order);
        put(QStringLiteral("a.txt"), QByteArray(100, 'a')); // 100 bytes sort after 9 and 10
        put("b_" + upper("bb") + ".txt", "bb");
        put("d_" + upper("otro") + ".txt", QByteArray(10, 'd'));
        // falta.txt is never created, so its row fails.
        openWindow(Purpose::Consultar,
            { path("a.txt"), path("b_" + upper("bb") + ".txt"), path("d_" + upper("otro") + ".txt"),
                path("falta.txt") });
        waitSettled();
        auto *table = control<QTableView>(m_window, QStringLiteral("grdArchivos"));
        // Lists the names in the view's order, which is what sorting and the filter change.
        const auto shown = [&] {
            QStringList names;
            for (int i = 0; i < m_window->view().rowCount(); ++i)
                names << m_window->view().index(i, ManyFilesModel::NameColumn).data().toString();
            return names;
        };
        // Captured before any sort, for rows 0 to 3 in the order found, with names relative to the
        // folder.
        const QByteArray before = m_window->md5sumLines({ 0, 1, 2, 3 }, m_dir->path());
        // Clicks 5 px inside the chosen section of the header, which sorts by that column.
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
            QPoint(table->horizontalHeader()->sectionViewportPosition(column) + 5, 5));
        QCOMPARE(shown(), order);
        // Turns on the filter that shows only problem rows.
        control<QCheckBox>(m_window, QStringLiteral("chkProblemas"))->setChecked(true);
        // Only a differing tag and an error are problems.
        QCOMPARE(shown().size(), 2);
        QVERIFY(shown().contains(QStringLiteral("falta.txt")));
        QVERIFY(shown().contains("d_" + upper("otro") + ".txt"));
        // Copies the whole list, not the view.
        QTest::mouseClick(button("cmdCopiar"), Qt::LeftButton);
        // Identical to the list taken before the sort, so neither the sort nor the filter changed
        // it.
        QCOMPARE(QApplication::clipboard()->text().toUtf8(), before);
        QCOMPARE(before.count('\n'), 3); // the missing file has no line
    }

    // Each state has an icon of its own beside its text, and a colour that can be read on a light
    // table and on a dark one.
    void statesLookApart_data()
    {
        // The table background each row is tried against.
        QTest::addColumn<QColor>("base");
        QTest::newRow("light") << QColor(Qt::white);
        QTest::newRow("dark") << QColor(0x2A, 0x2A, 0x2A);
    }
    void statesLookApart()
    {
        QFETCH(QColor, base);
        // The application palette is global, so the guard puts it back on every exit, failed
        // checks included.
        const QPalette before = QApplication::palette();
        QPalette palette = before;
        palette.setColor(QPalette::Base, base);
        QApplication::setPalette(palette);
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        mixedFolder();
        // The missing nada.txt adds a failed row.
        openWindow(Purpose::Consultar, { m_dir->path(), path(QStringLiteral("nada.txt")) });
        waitSettled();
        // Collects the distinct icon images seen across all rows.
        std::vector<QImage> pictures;
        for (qsizetype i = 0; i < m_window->model().size(); ++i) {
            const QModelIndex at = m_window->model().index(int(i), ManyFilesModel::StateColumn);
            const QIcon icon = at.data(Qt::DecorationRole).value<QIcon>();
            QVERIFY(!icon.isNull());
            // Each icon is compared by its 16 px image and kept only when it is new.
            const QImage picture = icon.pixmap(16).toImage();
            if (std::find(pictures.begin(), pictures.end(), picture) == pictures.end())
                pictures.push_back(picture);
            const QColor text = at.data(Qt::ForegroundRole).value<QBrush>().color();
            // The WCAG relative luminance of an sRGB colour: each channel is linearised, then
            // weighted.
            const auto luminance = [](const QColor &c) {
                const auto channel
                    = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
                return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
                    + 0.0722 * channel(c.blueF());
            };
            const double a = luminance(text), b = luminance(base);
            // The contrast ratio must be at least 4.5. On white (L = 1) the text's luminance must
            // be at most 1.05/4.5 − 0.05 ≈ 0.183. On 0x2A grey (L ≈ 0.023) it must be at least 4.5
            // × 0.073 − 0.05 ≈ 0.279.
            QVERIFY2(
                (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05) >= 4.5, qPrintable(at.data().toString()));
        }
        // Untagged, right, differing and failed rows: four states, four pictures.
        QCOMPARE(pictures.size(), std::size_t(4));
    }

    // A pasted digest selects its rows and shows the first; a filter that hides one is turned off.
    void compareSelectsMatches()
    {
        // b.txt and c.txt have the same content, so they share a digest.
        put(QStringLiteral("a.txt"), "y");
        put(QStringLiteral("b.txt"), "x");
        put(QStringLiteral("c.txt"), "x");
        openWindow(Purpose::Consultar, { m_dir->path() });
        waitSettled();
        auto *problems = control<QCheckBox>(m_window, QStringLiteral("chkProblemas"));
        // No row here is a problem, so the filter hides all three.
        problems->setChecked(true);
        QCOMPARE(m_window->view().rowCount(), 0);
        // A lower-case digest of "x".
        control<QLineEdit>(m_window, QStringLiteral("txtComparar"))->setText(lower("x"));
        // The filter would hide the matches, so the window turns it off.
        QVERIFY(!problems->isChecked());
        auto *table = control<QTableView>(m_window, QStringLiteral("grdArchivos"));
        QStringList selected;
        for (const QModelIndex &index : table->selectionModel()->selectedRows())
            selected << index.data().toString();
        selected.sort();
        QCOMPARE(selected, (QStringList { "b.txt", "c.txt" }));
        // The current row is the first match in the view's order.
        QCOMPARE(table->currentIndex().data().toString(), QStringLiteral("b.txt"));
    }

    // The table's keys (and its menu) copy the selected rows' digests, names or lines, and open the
    // folder that holds the file.
    void tableKeys_data()
    {
        // The key sequence sent to the table, what the clipboard must then hold, and whether a
        // folder is opened instead.
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<bool>("opensFolder");
        // Lines as md5sum writes them: a lower-case digest, two spaces, and the name relative to
        // the shared folder.
        QTest::newRow("md5sum lines")
            << QKeySequence(QKeySequence::Copy) << lower("b") + "  sub/b.txt\n" + lower("c") + "  c.txt\n"
            << false;
        // Digests only, in upper case, one per line.
        QTest::newRow("digests") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)
                                 << upper("b") + "\n" + upper("c") + "\n"
                                 << false;
        // Names only, one per line.
        QTest::newRow("names") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N) << "sub/b.txt\nc.txt\n"
                               << false;
        // Nothing is copied; the folder holding sub/b.txt is opened instead.
        QTest::newRow("folder") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O) << "" << true;
    }
    // Rows 1 and 2 are selected, which is sub/b.txt and c.txt in the order found.
    void tableKeys()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, copied);
        QFETCH(bool, opensFolder);
        put(QStringLiteral("a.txt"), "a");
        put(QStringLiteral("sub/b.txt"), "b");
        put(QStringLiteral("c.txt"), "c");
        // The shared folder of the three files is the test folder, so b shows as sub/b.txt.
        openWindow(Purpose::Consultar, { path("a.txt"), path("sub/b.txt"), path("c.txt") });
        waitSettled();
        auto *table = control<QTableView>(m_window, QStringLiteral("grdArchivos"));
        // The window must be active for the table's shortcuts to reach it.
        QApplication::setActiveWindow(m_window);
        table->setFocus();
        // Straight to the selection model: a row picked as by a click would take the modifiers the
        // last key left down.
        for (const int shown : { 1, 2 })
            table->selectionModel()->select(
                m_window->view().index(shown, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Seeded, so the folder case can prove that nothing was copied.
        QApplication::clipboard()->setText(QStringLiteral("antes"));
        QTest::keySequence(table, keys);
        QCOMPARE(QApplication::clipboard()->text(), opensFolder ? QStringLiteral("antes") : copied);
        // Only the folder case opens anything, through the fake desktop service.
        QCOMPARE(m_test->desktop.opened, opensFolder ? QStringList { path("sub") } : QStringList());
    }

    // The totals are read as they are shown; a box's text reaches screen readers without the marks
    // that let long names break.
    void accessibleTexts()
    {
        put(QStringLiteral("a.txt"), "a");
        openWindow(Purpose::Consultar, { m_dir->path() });
        waitSettled();
        auto *summary = control<QLabel>(m_window, QStringLiteral("lblResumen"));
        // The label's interface, as a screen reader would see it.
        QAccessibleInterface *said = QAccessible::queryAccessibleInterface(summary);
        QVERIFY(said);
        // What is read equals what is shown.
        QCOMPARE(said->text(QAccessible::Name), summary->text());
        QVERIFY(said->text(QAccessible::Name).contains(QStringLiteral("1 archivo")));

        // The bar is read, not worked: no value to set and no actions to step it.
        auto *bar = control<QProgressBar>(m_window, QStringLiteral("prgAvance"));
        // The progress bar's interface.
        QAccessibleInterface *progress = QAccessible::queryAccessibleInterface(bar);
        QCOMPARE(progress->role(), QAccessible::ProgressBar);
        // No value interface, so nothing can set the bar's value.
        QVERIFY(!progress->valueInterface());
        QVERIFY(!progress->actionInterface() || progress->actionInterface()->actionNames().isEmpty());
        // Its value is read as the bar's own text.
        QCOMPARE(progress->text(QAccessible::Value), bar->text());
        QVERIFY(bar->text().contains(QStringLiteral("1 de 1 archivo leído")));

        // A name long enough that the box must break it.
        const QString longName
            = QStringLiteral("/datos/") + QString(300, u'x') + QStringLiteral("_informe.pdf");
        // Built without being shown, so its label can be inspected.
        const auto box
            = platform::buildMessageBox(m_window, longName, platform::vbInformation, QStringLiteral("Aviso"));
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        // U+200B is a zero-width space: it lets the label break the name without showing anything.
        QVERIFY(label->text().contains(QChar(0x200B))); // the label itself may break
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(label);
        // The screen reader gets the name without those marks.
        QCOMPARE(read->text(QAccessible::Name), longName);
        QCOMPARE(box->accessibleDescription(), longName);
    }

    // The window fits the screen's free area, centred, whatever its size.
    void fitsTheScreen_data()
    {
        // The screen's free area, and the geometry expected for a 900 × 560 window.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        // It fits, so it is only centred: x = (1920 − 900)/2 = 510, y = (1040 − 560)/2 = 240.
        QTest::newRow("roomy") << QRect(0, 0, 1920, 1040) << QRect(510, 240, 900, 560);
        // The width fits, so x = (960 − 900)/2 = 30. The height is capped at 512 − 2 × 24 = 464
        // and placed at y = 24.
        QTest::newRow("200 % of 1920 × 1080") << QRect(0, 0, 960, 512) << QRect(30, 24, 900, 464);
        // On a screen that starts at x = 1920: x = 1920 + (1280 − 900)/2 = 2110, y = (984 − 560)/2
        // = 212.
        QTest::newRow("1280 × 1024 beside another")
            << QRect(1920, 0, 1280, 984) << QRect(2110, 212, 900, 560);
        // Both sides are capped with a 24 px margin: 640 − 48 = 592 by 400 − 48 = 352.
        QTest::newRow("tiny") << QRect(0, 0, 640, 400) << QRect(24, 24, 592, 352);
    }
    void fitsTheScreen()
    {
        QFETCH(QRect, available);
        const QRect fitted = frmVariosArchivos::fittedGeometry(QSize(900, 560), available);
        // Inside the free area, centred on it, and exactly the expected rectangle.
        QVERIFY(available.contains(fitted));
        QCOMPARE(fitted.center(), available.center());
        QTEST(fitted, "expected");
    }

    // Opened empty, the window takes files from its buttons and from drops (as a copy); a list being
    // checked takes none.
    void emptyWindowFed()
    {
        // Two loose files, one in a folder that will be added, and one that will be dropped.
        put(QStringLiteral("a.txt"), "a");
        put(QStringLiteral("b.txt"), "b");
        put(QStringLiteral("sub/c.txt"), "c");
        put(QStringLiteral("otra/d.txt"), "d");
        // An empty list opens an empty window.
        openWindow(Purpose::Consultar, {});
        waitSettled();
        QCOMPARE(m_window->model().size(), 0);
        // The file dialog will answer with a.txt and b.txt.
        m_test->dialogs.filesAnswers = { { path("a.txt"), path("b.txt") } };
        QTest::mouseClick(button("cmdAgregarArchivos"), Qt::LeftButton);
        waitSettled();
        // The folder dialog answers with sub, which adds sub/c.txt.
        m_test->dialogs.folderAnswers = { path("sub") };
        QTest::mouseClick(button("cmdAgregarCarpeta"), Qt::LeftButton);
        waitSettled();
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(path("otra/d.txt")) });
        const QPoint at = m_window->rect().center();
        // The drag offers both copy and move, as a file manager's drag can.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window, &drop);
        // The move is turned into a copy, so the dropped file is not moved.
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        waitSettled();
        // Four rows, one from each way of adding.
        QCOMPARE(m_window->model().size(), 4);
        // The shared folder is the common parent of every file added.
        QCOMPARE(m_window->sharedFolder(), m_dir->path());
        QCOMPARE(row(QStringLiteral("a.txt")).digest, upper("a"));
        QCOMPARE(row(QStringLiteral("sub/c.txt")).digest, upper("c"));
        QCOMPARE(row(QStringLiteral("otra/d.txt")).digest, upper("d"));
        // Nothing was moved or renamed.
        QCOMPARE(names(), (QStringList { "a.txt", "b.txt", "otra/d.txt", "sub/c.txt" }));

        // Deleted before the next window opens; the QPointer turns null.
        delete m_window.data();
        // A one-line md5sum list.
        const QString list = put(QStringLiteral("lista.md5"), lower("a").toLatin1() + "  a.txt\n");
        openWindow(Purpose::Comprobar, { list });
        waitSettled();
        // A window that checks a list takes no more files.
        QVERIFY(!button("cmdAgregarArchivos")->isEnabled());
        // The drag is refused as well.
        QDragEnterEvent refused(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window, &refused);
        QVERIFY(!refused.isAccepted());
    }

    // "Salir" during the reads, and closing, leave at once and rename nothing; Escape and "Detener"
    // stop the reads and keep the window, whose press then renames only what was read.
    void stoppingRenamesNothing_data()
    {
        // The four ways of stopping: two leave the window and two keep it.
        QTest::addColumn<QString>("how");
        QTest::newRow("Salir") << "Salir";
        QTest::newRow("close") << "close";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Detener") << "Detener";
    }
    // Each way runs against the same four large files.
    void stoppingRenamesNothing()
    {
        QFETCH(QString, how);
        // Sparse files long enough that the reads are still going when the window is left.
        QStringList paths;
        // resize makes sparse files: 4 << 30 is 4,294,967,296 bytes of zeros with hardly any disk
        // space used.
        for (int i = 0; i < 4; ++i) {
            QFile file(path(QStringLiteral("grande%1.bin").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(4) << 30));
            paths << file.fileName();
        }
        const QStringList before = names();
        openWindow(Purpose::Generar, paths);
        // Waits for the four rows but not for the reads, which are still going.
        QTRY_VERIFY(m_window->model().size() == 4);
        // While reading, the window is busy and renaming is off.
        QVERIFY(m_window->isBusy());
        QVERIFY(!button("cmdGenerar")->isEnabled());
        // These two stop the reads and keep the window.
        if (how == u"Escape" || how == u"Detener") {
            QVERIFY(button("cmdDetener")->isVisible());
            QVERIFY(button("cmdDetener")->isEnabled());
            if (how == u"Escape")
                QTest::keyClick(m_window, Qt::Key_Escape);
            else
                QTest::mouseClick(button("cmdDetener"), Qt::LeftButton);
            // Stopping can take up to 10 s before the checks fail.
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), 10000);
            QVERIFY(m_window->isVisible());
            QVERIFY(!button("cmdDetener")->isEnabled());
            // Rows left unread say so, and only so: they are not errors.
            QVERIFY(m_window->model().count(State::Unread) > 0);
            QCOMPARE(m_window->model().count(State::Failed), 0);
            // The last of the four is expected to be among the unread.
            QCOMPARE(stateText(QStringLiteral("grande3.bin")), QStringLiteral("Sin leer"));
            const QString summary = control<QLabel>(m_window, QStringLiteral("lblResumen"))->text();
            QVERIFY2(
                summary.contains(QStringLiteral("sin leer")) && !summary.contains(QStringLiteral("error")),
                qPrintable(summary));
            // The bar shows that not everything was read.
            QVERIFY(control<QProgressBar>(m_window, QStringLiteral("prgAvance"))->value()
                < control<QProgressBar>(m_window, QStringLiteral("prgAvance"))->maximum());
            // Kept, to work out how many renames the press must do.
            const qsizetype unread = m_window->model().count(State::Unread);
            m_test->messages.answers = { platform::vbYes };
            QTest::mouseClick(button("cmdGenerar"), Qt::LeftButton);
            waitSettled();
            // Every file that was read is tagged, and none is left untagged.
            QCOMPARE(m_window->model().count(State::NotTagged), 0);
            // The unread files are not renamed.
            QCOMPARE(m_window->model().count(State::TaggedNow), 4 - unread);
            QVERIFY(names().contains(QStringLiteral("grande3.bin")));
            return;
        }
        // Measures how long leaving takes.
        QElapsedTimer left;
        left.start();
        if (how == u"Salir")
            QTest::mouseClick(button("cmdSalir"), Qt::LeftButton);
        else
            m_window->close();
        // The window hides and the menu is shown again.
        QVERIFY(!m_window->isVisible());
        QVERIFY(m_menu->isVisible());
        // Runs the deferred deletes; the null QPointer then proves the window was deleted.
        flushDeletes();
        QVERIFY(!m_window);
        // Leaving must not wait for the 16 GiB still to read.
        QVERIFY2(left.elapsed() < 2000, "the reads did not stop");
        // Nothing was renamed.
        QCOMPARE(names(), before);
    }

    // "Copiar lista" and "Guardar lista…" write md5sum's lines, escapes included; md5sum -c and
    // marbeto-cli comprobar accept the saved list.
    void copyAndSave()
    {
        // Names with a backslash and with a newline, which md5sum escapes.
        put(QStringLiteral("a.txt"), Hola);
        put(QStringLiteral("sub/con\\barra.txt"), "barra");
        put(QStringLiteral("sub/dos\nlíneas.txt"), "dos");
        openWindow(Purpose::Consultar, { m_dir->path() });
        waitSettled();
        // As md5sum escapes them: such a line starts with "\", and the name writes the backslash
        // as "\\" and the newline as "\n". The name's í is kept as its UTF-8 bytes.
        const QByteArray expected = lower(Hola).toLatin1() + "  a.txt\n" + "\\" + lower("barra").toLatin1()
            + "  sub/con\\\\barra.txt\n" + "\\" + lower("dos").toLatin1() + "  sub/dos\\nl\xc3\xadneas.txt\n";
        // The copied text must match byte for byte.
        QTest::mouseClick(button("cmdCopiar"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text().toUtf8(), expected);

        const QString list = path(QStringLiteral("sumas.md5"));
        // The save dialog will answer with sumas.md5 in the files' folder.
        m_test->dialogs.saveAnswers = { list };
        QTest::mouseClick(button("cmdGuardar"), Qt::LeftButton);
        // The saved file holds the same bytes as the copy, and no box is shown.
        QCOMPARE(readFile(list), expected);
        QVERIFY(m_test->messages.shown.isEmpty());

        // Run from the list's folder, so the relative names resolve.
        const clirun::Ran md5sum
            = clirun::spawn(platform::encodePath(m_dir->path()), { "md5sum", "-c", "sumas.md5" });
        QCOMPARE(md5sum.status, 0);
        // The program's own command-line check must also accept all three lines.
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

    // A list on a FIFO: with no writer, or with a writer that sent one line and stays open, the line
    // that came is checked and "Salir" leaves at once, the thread left to end on its own.
    void fifoListLeavesPromptly_data()
    {
        // Whether a writer opens the FIFO.
        QTest::addColumn<bool>("writer");
        QTest::newRow("no writer") << false;
        QTest::newRow("writer sent one line") << true;
    }
    void fifoListLeavesPromptly()
    {
        QFETCH(bool, writer);
        put(QStringLiteral("a.txt"), "a");
        const QString list = path(QStringLiteral("lista.md5"));
        // The list is a FIFO, so reading it blocks until data comes or every writer closes.
        QCOMPARE(::mkfifo(platform::encodePath(list).constData(), 0600), 0);
        openWindow(Purpose::Comprobar, { list });
        // Stays -1 when there is no writer.
        int fd = -1;
        if (writer) {
            // The window's reader has the FIFO open once a writer that does not wait can open it.
            QTRY_VERIFY((fd = ::open(platform::encodePath(list).constData(), O_WRONLY | O_NONBLOCK)) >= 0);
            // A FIFO's names are found from the current folder: the line gives the whole path.
            const QByteArray name = platform::encodePath(path(QStringLiteral("a.txt")));
            // A single md5sum line naming a.txt by its whole path.
            const QByteArray line = lower("a").toLatin1() + "  " + name + "\n";
            QCOMPARE(::write(fd, line.constData(), size_t(line.size())), line.size());
            // The one line that came is checked, while the writer keeps the FIFO open.
            QTRY_COMPARE_WITH_TIMEOUT(row(platform::decodePath(name)).state, State::TagCorrect, 10000);
        } else {
            // The reader's open is left blocking.
            QTest::qWait(200); // the reader is waiting for a writer
        }
        QElapsedTimer left;
        left.start();
        // Leave while the reader is still blocked.
        QTest::mouseClick(button("cmdSalir"), Qt::LeftButton);
        QVERIFY(m_menu->isVisible());
        flushDeletes();
        QVERIFY(!m_window);
        // Leaving takes under 1 s. On failure the elapsed time is printed.
        QVERIFY2(left.elapsed() < 1000, QByteArray::number(left.elapsed()).constData());
        // Closed only after leaving, so the writer was still open while the window left.
        if (fd >= 0)
            ::close(fd);
    }

    // "Guardar lista…" onto a device that fails leaves the old list as it was, with a message that
    // gives the reason in Spanish. The device is a small tmpfs, where the test may mount one.
    void saveOntoAFailingDevice_data()
    {
        // Whether the device is read-only or full, and the reason the message must give.
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full") << false << QStringLiteral("no queda espacio en el disco");
        QTest::newRow("read-only") << true << QStringLiteral("el sistema de archivos es de solo lectura");
    }
    void saveOntoAFailingDevice()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, reason);
        put(QStringLiteral("a.txt"), Hola);
        // The mount point for a small tmpfs.
        const QString disk = path(QStringLiteral("disco"));
        QVERIFY(QDir().mkpath(disk));
        const QByteArray diskBytes = platform::encodePath(disk);
        // The test is skipped where mounting is not allowed.
        if (clirun::spawn("/", { "mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", diskBytes }).status != 0)
            QSKIP("a tmpfs cannot be mounted here");
        // Unmounts on every exit, so the tmpfs is not left mounted over the test folder.
        const auto unmount = qScopeGuard([&] { clirun::spawn("/", { "umount", diskBytes }); });
        // The old list, given a mode of 0640 that must survive the failed save.
        const QString old = disk + QStringLiteral("/old.md5");
        QVERIFY(writeFile(old, "viejo\n"));
        QCOMPARE(::chmod(platform::encodePath(old).constData(), 0640), 0);
        if (readOnly) {
            // Remounted read-only after the old list was written.
            QCOMPARE(clirun::spawn("/", { "mount", "-o", "remount,ro", diskBytes }).status, 0);
        } else {
            // Fills the disk with unbuffered 4 KiB blocks until a write falls short, so no room is
            // left.
            QFile filler(disk + QStringLiteral("/relleno"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) { }
        }
        // Taken before the save, so any file left beside the list would show.
        const QStringList before = QDir(disk).entryList(QDir::Files | QDir::Hidden);
        openWindow(Purpose::Consultar, { m_dir->path() + QStringLiteral("/a.txt") });
        waitSettled();
        // The save dialog answers with the old list's path.
        m_test->dialogs.saveAnswers = { old };
        QTest::mouseClick(button("cmdGuardar"), Qt::LeftButton);
        // One box with the save's title and the reason.
        QCOMPARE(m_test->messages.shown.size(), 1);
        QCOMPARE(m_test->messages.shown.first().flags, 16);
        QCOMPARE(m_test->messages.shown.first().title, QStringLiteral("Guardar lista"));
        QCOMPARE(m_test->messages.shown.first().text,
            QStringLiteral("No se pudo guardar la lista: %1. La lista anterior queda como estaba.")
                .arg(reason));
        // The old list keeps its content, its mode, and has nothing left beside it.
        QCOMPARE(readFile(old), QByteArray("viejo\n"));
        struct stat st
        {
        };
        QCOMPARE(::stat(platform::encodePath(old).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), before);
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
        // Selects row 0, then adds row 2. Without sorting, model and view rows are the same.
        table->selectRow(0);
        table->selectionModel()->select(
            m_window->model().index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Cleared, so only the copy can fill it.
        QApplication::clipboard()->clear();
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        // Only the two selected rows are copied, as md5sum lines.
        QCOMPARE(QApplication::clipboard()->text(),
            lower("a") + QStringLiteral("  a.txt\n") + lower("c") + QStringLiteral("  c.txt\n"));
    }

    // A pasted digest marks the rows whose content has it, whatever its case and the blanks about it.
    void compareField_data()
    {
        // The pasted text, and how many rows must match it.
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("matches");
        // a.txt and c.txt hold "x".
        QTest::newRow("upper case") << upper("x") << 2;
        // Spaces, tab and newline around the digest are ignored.
        QTest::newRow("lower case, blanks about") << "  " + lower("x") + "\t\n" << 2;
        QTest::newRow("another digest") << upper("nada") << 0;
        // Not hexadecimal, so nothing matches.
        QTest::newRow("not a digest") << "hola" << 0;
        // Empty: nothing matches and no summary wording is checked.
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
        // Counts the rows the model marks as matching.
        int marked = 0;
        for (qsizetype i = 0; i < m_window->model().size(); ++i)
            marked += m_window->model().matchesCompared(i) ? 1 : 0;
        QCOMPARE(marked, matches);
        // b.txt holds "y", so it never matches.
        QVERIFY(!m_window->model().matchesCompared(rowOf(QStringLiteral("b.txt"))));
        const QString summary = control<QLabel>(m_window, QStringLiteral("lblResumen"))->text();
        // Each outcome has its own summary wording.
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
        // A md5sum line, a comment, a line in the "MD5 (name) = digest" form with another digest,
        // a malformed line, and a binary-mode "*" line for a missing file.
        const QString list = put(QStringLiteral("lista.md5"),
            lower("a").toLatin1() + "  a.txt\n# comentario\n"
                + "MD5 (sub/b.txt) = " + upper("otro").toLatin1() + "\nesto no es una línea\n"
                + upper("c").toLatin1() + " *falta.txt\n");
        openWindow(Purpose::Comprobar, { list });
        waitSettled();
        // Three rows: the comment is skipped and the malformed line is only counted.
        QCOMPARE(m_window->model().size(), 3);
        QCOMPARE(row(QStringLiteral("a.txt")).state, State::TagCorrect);
        QCOMPARE(row(QStringLiteral("sub/b.txt")).state, State::TagDifferent);
        // The state text gives the digest the list holds.
        QVERIFY(
            stateText(QStringLiteral("sub/b.txt")).contains(QStringLiteral("en la lista ") + upper("otro")));
        // The missing file fails.
        QCOMPARE(row(QStringLiteral("falta.txt")).state, State::Failed);
        // A list can only be checked, so both rename buttons are off.
        QVERIFY(!button("cmdGenerar")->isEnabled());
        QVERIFY(!button("cmdCorroborar")->isEnabled());
        QVERIFY(control<QLabel>(m_window, QStringLiteral("lblResumen"))
                    ->text()
                    .contains(QStringLiteral("1 línea mal formada")));
    }

    // What a checksum tool writes for `files` in the test's folder.
    QByteArray toolOutput(const QList<QByteArray> &command, const QList<QByteArray> &files) const
    {
        // Runs the tool in the test folder. A non-zero status gives an empty result, which callers
        // check so that a missing tool is caught.
        const clirun::Ran ran = clirun::spawn(platform::encodePath(m_dir->path()), command + files);
        return ran.status == 0 ? ran.out : QByteArray();
    }
    QString toolDigest(const QList<QByteArray> &command, const QByteArray &file) const
    {
        // The first space-separated field, in upper case. With --tag output the first field is not
        // the digest, so callers pass the plain command.
        return QString::fromLatin1(toolOutput(command, { file }).split(' ').first()).toUpper();
    }

    // Lists of other digests, as their tools write them, checked after one file changed: each line
    // with its own algorithm, which the rows and the digest column say; copied rows keep their tag.
    void checksOtherDigestLists_data()
    {
        // The tool and its options, the list's file name, the algorithm as rows show it, and the
        // digest column's header.
        QTest::addColumn<QByteArrayList>("tool");
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("header");
        // The tool's usual list name.
        QTest::newRow("sha256sum, SHA256SUMS") << QByteArrayList { "sha256sum" } << "SHA256SUMS"
                                               << "SHA-256"
                                               << "HASH SHA-256";
        // The --tag form, in a file whose name says nothing about its algorithm.
        QTest::newRow("sha512sum --tag, any name") << QByteArrayList { "sha512sum", "--tag" } << "sumas.txt"
                                                   << "SHA-512"
                                                   << "HASH SHA-512";
        // 256-bit BLAKE2b, in a file named by the .b2 extension.
        QTest::newRow("b2sum -l 256, *.b2") << QByteArrayList { "b2sum", "-l", "256" } << "x.b2"
                                            << "BLAKE2b-256"
                                            << "HASH BLAKE2b";
        // Recognised only by the length of its digests.
        QTest::newRow("sha1sum, by the length alone") << QByteArrayList { "sha1sum" } << "sumas.txt"
                                                      << "SHA-1"
                                                      << "HASH SHA-1";
    }
    void checksOtherDigestLists()
    {
        QFETCH(QByteArrayList, tool);
        QFETCH(QString, listName);
        QFETCH(QString, shown);
        QFETCH(QString, header);
        put(QStringLiteral("a.txt"), "a");
        put(QStringLiteral("b.txt"), "b");
        // The list is written while b.txt still holds "b"; b.txt is then changed, so a matches and
        // b differs.
        const QByteArray written = toolOutput(tool, { "a.txt", "b.txt" });
        QVERIFY(!written.isEmpty());
        const QString list = put(listName, written);
        put(QStringLiteral("b.txt"), "cambiado");
        openWindow(Purpose::Comprobar, { list });
        waitSettled();
        QCOMPARE(m_window->model().size(), 2);
        QCOMPARE(row(QStringLiteral("a.txt")).state, State::TagCorrect);
        QCOMPARE(row(QStringLiteral("b.txt")).state, State::TagDifferent);
        // Drops the trailing --tag so toolDigest can read the digest as the first field.
        const QByteArrayList plain = tool.contains("--tag") ? tool.mid(0, tool.size() - 1) : tool;
        // The digest column shows b's current digest in the list's algorithm.
        QCOMPARE(row(QStringLiteral("b.txt")).digest, toolDigest(plain, "b.txt"));
        for (const QString &name : { QStringLiteral("a.txt"), QStringLiteral("b.txt") })
            QVERIFY2(stateText(name).contains(QStringLiteral("(%1").arg(shown)), qPrintable(stateText(name)));
        // The header names the algorithm of the list.
        QCOMPARE(m_window->model().headerData(ManyFilesModel::DigestColumn, Qt::Horizontal, Qt::DisplayRole),
            QVariant(header));
        QTest::mouseClick(button("cmdCopiar"), Qt::LeftButton);
        // What the tool writes with --tag for a.txt's whole path. The copied text must begin with
        // exactly this.
        const QByteArray tagged
            = toolOutput(plain + QByteArrayList { "--tag" }, { platform::encodePath(path("a.txt")) });
        QVERIFY(!tagged.isEmpty());
        QVERIFY2(QApplication::clipboard()->text().toUtf8().startsWith(tagged),
            QApplication::clipboard()->text().toUtf8().constData());
    }

    // A pasted digest of another algorithm is found by its length, read for every file in the
    // background, and its rows selected; the summary names the algorithm that matched.
    void comparesOtherDigests_data()
    {
        // The tool that makes the pasted digest, and the name the summary must give.
        QTest::addColumn<QByteArrayList>("tool");
        QTest::addColumn<QString>("shown");
        QTest::newRow("SHA-256") << QByteArrayList { "sha256sum" } << "SHA-256";
        QTest::newRow("SHA-1") << QByteArrayList { "sha1sum" } << "SHA-1";
        // SHA-512 and BLAKE2b digests both have 128 digits, so length alone cannot tell them
        // apart.
        QTest::newRow("128 digits of SHA-512") << QByteArrayList { "sha512sum" } << "SHA-512";
        QTest::newRow("128 digits of BLAKE2b") << QByteArrayList { "b2sum" } << "BLAKE2b";
    }
    // a.txt and c.txt hold "x"; b.txt holds "y".
    void comparesOtherDigests()
    {
        QFETCH(QByteArrayList, tool);
        QFETCH(QString, shown);
        put(QStringLiteral("a.txt"), "x");
        put(QStringLiteral("b.txt"), "y");
        put(QStringLiteral("c.txt"), "x");
        openWindow(Purpose::Consultar, { m_dir->path() });
        waitSettled();
        // a.txt's digest in that algorithm, in lower case.
        const QString pasted = toolDigest(tool, "a.txt").toLower();
        QVERIFY(!pasted.isEmpty());
        // Pasted with blanks around it.
        control<QLineEdit>(m_window, QStringLiteral("txtComparar"))
            ->setText(QStringLiteral(" ") + pasted + QStringLiteral("\n"));
        // Waits for the files to be read in the other algorithm.
        waitSettled();
        auto *table = control<QTableView>(m_window, QStringLiteral("grdArchivos"));
        QStringList selected;
        for (const QModelIndex &index : table->selectionModel()->selectedRows())
            selected << index.data().toString();
        selected.sort();
        // The rows holding "x" are selected.
        QCOMPARE(selected, (QStringList { "a.txt", "c.txt" }));
        const QString summary = control<QLabel>(m_window, QStringLiteral("lblResumen"))->text();
        // The summary names the algorithm that matched and the count.
        QVERIFY2(summary.contains(QStringLiteral("Coincide el HASH %1 de 2 archivos").arg(shown)),
            qPrintable(summary));
    }

    // "Guardar lista…" in another algorithm, chosen by the file's type: the files are read for it, one
    // that changed since it was read is read again and said, and the tool checks the list.
    void savesOtherDigestLists_data()
    {
        // The list's name, which chooses the algorithm, and the tool that checks the saved list.
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QByteArray>("tool");
        QTest::newRow("*.sha256") << "lista.sha256" << QByteArray("sha256sum");
        QTest::newRow("SHA512SUMS") << "SHA512SUMS" << QByteArray("sha512sum");
        QTest::newRow("*.b2") << "lista.b2" << QByteArray("b2sum");
    }
    void savesOtherDigestLists()
    {
        QFETCH(QString, listName);
        QFETCH(QByteArray, tool);
        put(QStringLiteral("a.txt"), Hola);
        // A name with a newline, which the list must escape.
        put(QStringLiteral("sub/dos\nlíneas.txt"), "dos");
        openWindow(Purpose::Consultar, { m_dir->path() });
        waitSettled();
        // Changed after the read, so the save must read it again.
        put(QStringLiteral("a.txt"), "cambiado después de leerlo");
        m_test->dialogs.saveAnswers = { path(listName) };
        QTest::mouseClick(button("cmdGuardar"), Qt::LeftButton);
        // The save dialog is offered the SHA-256 type among its filters.
        QVERIFY(m_test->dialogs.requests.last().filter.contains(QStringLiteral("Listas SHA-256|*.sha256")));
        waitSettled();
        // The one box names only the changed file.
        QCOMPARE(m_test->messages.shown.size(), 1);
        QVERIFY2(m_test->messages.shown.first().text.contains(QStringLiteral("cambió desde que se leyó")),
            qPrintable(m_test->messages.shown.first().text));
        QCOMPARE(m_test->messages.shown.first().names, QStringList { QStringLiteral("a.txt") });
        // The tool checks the list from its folder; both lines must pass.
        const clirun::Ran check
            = clirun::spawn(platform::encodePath(m_dir->path()), { tool, "-c", listName.toUtf8() });
        QVERIFY2(check.status == 0, (check.out + check.err).constData());
        QCOMPARE(check.out.count(": OK"), 2);
    }

    // Dropped on the menu: a folder or several files open the window, one file the screen its name
    // calls for; a move is taken as a copy.
    void dropOnTheMenu_data()
    {
        // The names dropped, and the object name of the top-level window that must open.
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QString>("opened");
        // A folder opens the many-files window.
        QTest::newRow("folder") << QStringList { "sub" } << "frmVariosArchivos";
        QTest::newRow("two files") << QStringList { "a.txt", "sub/b.txt" } << "frmVariosArchivos";
        // One file opens a single-file screen instead.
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
        // The drop offers both copy and move.
        const QPoint at = m_menu->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_menu.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_menu.get(), &drop);
        // The move is taken as a copy.
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        // Waits for the top-level window with that object name.
        QTRY_VERIFY(topLevel(opened));
        // The menu hides while the other window is open.
        QVERIFY(!m_menu->isVisible());
        // Null for the single-file screen, which is handled in the else branch.
        m_window = qobject_cast<frmVariosArchivos *>(topLevel(opened));
        if (m_window) {
            waitSettled();
            // The dropped folder holds one file; the two dropped files give two rows.
            QCOMPARE(m_window->model().size(), dropped.size() == 1 ? 1 : 2);
        } else {
            QWidget *screen = m_menu->currentScreen();
            QVERIFY(screen);
            // The screen's field holds the dropped file's whole path.
            QCOMPARE(control<QLineEdit>(screen, QStringLiteral("Text1(0)"))->text(), path("a.txt"));
            // Deleted so that cleanup finds no window still visible.
            delete screen;
        }
        // Nothing was moved or renamed.
        QCOMPARE(names(), (QStringList { "a.txt", "sub/b.txt" }));
    }

    // Every control is reached with Tab, in order, and has a name for screen readers.
    void keyboardAndNames()
    {
        put(QStringLiteral("a.txt"), "a");
        put(QStringLiteral("b.txt"), "b");
        openWindow(Purpose::Consultar, { m_dir->path() });
        waitSettled();
        // The expected Tab order, from the compare field to "Salir".
        const QStringList order { "txtComparar", "chkProblemas", "grdArchivos", "cmdAgregarArchivos",
            "cmdAgregarCarpeta", "cmdGenerar", "cmdCorroborar", "cmdCopiar", "cmdGuardar", "cmdSalir" };
        // Starts from the first control and walks the focus chain.
        QWidget *at = control<QWidget>(m_window, order.first());
        for (const QString &name : order) {
            QCOMPARE(at->objectName(), name);
            QVERIFY2(!at->accessibleName().isEmpty(), qPrintable(name));
            // Every listed control must take focus by Tab.
            QVERIFY(at->focusPolicy() & Qt::TabFocus);
            at = at->nextInFocusChain();
            // Skips widgets in the chain that Tab would not stop on: no Tab focus, disabled, or
            // hidden.
            while (!(at->focusPolicy() & Qt::TabFocus) || !at->isEnabled() || !at->isVisible())
                at = at->nextInFocusChain();
        }
        // The chain closes back on the first control.
        QCOMPARE(at->objectName(), order.first());
        // The progress bar is not in the Tab order but still has a name.
        QVERIFY(!control<QWidget>(m_window, QStringLiteral("prgAvance"))->accessibleName().isEmpty());
    }

    // Twenty thousand files: the window never goes 100 ms without answering. Built with the address
    // sanitizer every step takes two to three times as long, and the window's usual longest wait there
    // is already 35 to 50 ms, so that build is held to three times the bound.
    void answersThroughTwentyThousandFiles()
    {
#ifdef __SANITIZE_ADDRESS__
        // Three times the usual bound under the address sanitizer.
        constexpr qint64 Unanswered = 300;
#else
        constexpr qint64 Unanswered = 100;
#endif
        // 20,000 files named 00000.txt to 19999.txt, each holding its own number.
        QDir(m_dir->path()).mkpath(QStringLiteral("muchos"));
        for (int i = 0; i < 20000; ++i)
            QVERIFY(writeFile(path(QStringLiteral("muchos/%1.txt").arg(i, 5, 10, QLatin1Char('0'))),
                QByteArray::number(i)));
        // A 5 ms timer. The longest gap between its ticks is the longest time the event loop went
        // without answering.
        qint64 longest = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();
        // The "otro" path does not exist, which adds a 20,001st row.
        openWindow(Purpose::Generar, { path(QStringLiteral("muchos")), path(QStringLiteral("otro")) });
        // Resets the measure after the window was opened.
        sinceTick.restart();
        longest = 0;
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), 120000);
        QCOMPARE(m_window->model().size(), 20001);
        QCOMPARE(m_window->model().count(State::NotTagged), 20000);
        // The digest of the text "12345", the file's content.
        QCOMPARE(row(QStringLiteral("muchos/12345.txt")).digest, upper("12345"));
        m_test->messages.answers = { platform::vbYes };
        QTest::mouseClick(button("cmdGenerar"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), 120000);
        // All 20,000 are renamed while the gap is still being measured.
        QCOMPARE(m_window->model().count(State::TaggedNow), 20000);
        QVERIFY2(longest < Unanswered, qPrintable(QStringLiteral("%1 ms without an answer").arg(longest)));
    }
};

// Needs a full QApplication, because the window, boxes and clipboard are widgets.
QTEST_MAIN(TestManyFiles)
#include "tst_many_files.moc"
