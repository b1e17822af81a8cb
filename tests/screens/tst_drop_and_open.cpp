// A file reaches a screen in three more ways than its dialog: chooseFile, the menu opening a screen
// with a file, and a file dropped on the screen. Each does what picking the file does.
#include "ScreenParts.h"
#include "ScreenTest.h"
#include "TestSupport.h"
#include "TestWindows.h"

#include "Texts.h"
#include "many/frmVariosArchivos.h"
#include "platform/FileServices.h"
#include "screens/Screen.h"
#include "shell/frmPrincipal.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// The one content every file of these tests holds, so the expected texts can carry its digest and
// size; "contenido de prueba\n" is 20 bytes, so the generation screen's size label should read
// "Tamaño del archivo es de: 20 Bytes".
const QByteArray Content("contenido de prueba\n");

// Makes what a row hands to the screen and gives its path; an empty path is no file at all.
using FileStep = std::function<QString(ScreenFixture &, Which)>;
// What is dropped, given the path of a file the screen would take.
using DropStep = std::function<QList<QUrl>(ScreenFixture &, const QString &taken)>;

// What a control shows, given the path handed to the screen.
using Expect = std::function<QString(const QString &path)>;
// The controls to look at, by name.
using Shown = QMap<QString, Expect>;

// The control shows exactly the path that was handed to the screen.
const Expect ThePath = [](const QString &path) { return path; };
// Builds an expectation that ignores the path and wants a fixed text, such as a digest or a size
// line.
Expect is(const QString &text)
{
    return [text](const QString &) { return text; };
}

} // namespace

// QTest keeps column data in QVariant, so each type used as a column below must be declared as a
// metatype before addColumn and QFETCH can hold it.
Q_DECLARE_METATYPE(FileStep)
Q_DECLARE_METATYPE(DropStep)
Q_DECLARE_METATYPE(Shown)
Q_DECLARE_METATYPE(frmPrincipal::Which)

class TestDropAndOpen : public QObject
{
    Q_OBJECT

private:
    // Made afresh in init() and destroyed in cleanup(), so no test sees a menu, boxes or files
    // left over by another.
    std::unique_ptr<ScreenFixture> m_f;
    // A QPointer turns null when the screen is deleted, which is how leave() and
    // dropOfSeveralOpensManyFiles tell a screen that was destroyed from one that was only hidden.
    QPointer<Screen> m_screen;

    // A file of `Content` that the screen takes as its own: for verification, its name carries its digest.
    static QString ownFile(ScreenFixture &f, Which screen)
    {
        // The name comes from the screen's fileName: generation and query give "informe.pdf",
        // while verification gives "informe_" followed by the upper-case md5 of Content and then
        // ".pdf", the name that screen takes as its own.
        const QString path = f.file(
            partsOf(screen).fileName(QStringLiteral("informe"), md5Upper(Content), QStringLiteral(".pdf")));
        // A failed write gives an empty path, which the rows treat as no file at all.
        return writeFile(path, Content) ? path : QString();
    }
    // The same file as ownFile, on this test's fixture, for tests whose rows carry only the
    // screen.
    QString presentFile(Which screen) const { return ownFile(*m_f, screen); }

    // Opens the screen through its menu button, as a user would, so message boxes from then on
    // record that screen's status label.
    void open(Which screen)
    {
        const ScreenParts &parts = partsOf(screen);
        m_f->open(parts.menuButton, parts.status);
        // The cast gives null if what the menu opened is not a Screen, and the QVERIFY then fails.
        m_screen = qobject_cast<Screen *>(m_f->screen);
        QVERIFY(m_screen);
    }
    void leave()
    {
        // cmdSalir closes the screen; flushDeletes then runs the deferred deletion so that
        // m_screen clears, and the next line proves the screen is gone.
        QTest::mouseClick(control<QPushButton>(m_screen, QStringLiteral("cmdSalir")), Qt::LeftButton);
        flushDeletes();
        QVERIFY(!m_screen);
    }
    // A null screen counts as done. This uses the default QTRY timeout, not the two minutes the
    // fixture's own waitForRead allows.
    void waitForRead() { QTRY_VERIFY(!m_screen || !m_screen->isReading()); }
    // Reads the "text" property, so line edits and labels are read alike.
    QString textOf(const QString &name) const
    {
        const auto *widget = control<QWidget>(m_screen, name);
        // A control that is missing yields a marker naming it, so a comparison fails and shows
        // which name was looked for, instead of dereferencing null.
        return widget ? widget->property("text").toString() : QStringLiteral("<no hay %1>").arg(name);
    }

    // Everything a person could see of the screen, its boxes and the folder.
    QStringList state() const
    {
        // Two states compare equal only with the same box and label texts, the same boxes in the
        // same order, and the same files in the folder.
        QStringList seen;
        for (const auto *edit : m_screen->findChildren<QLineEdit *>())
            seen << edit->objectName() + QStringLiteral(": ") + edit->text();
        for (const auto *label : m_screen->findChildren<QLabel *>())
            seen << label->objectName() + QStringLiteral(": ") + label->text();
        // The sort runs before the boxes are added, so the order findChildren returns does not
        // matter, while the boxes keep the order in which they were shown.
        seen.sort();
        for (const ShownBox &box : m_f->test.messages.shown)
            seen << QStringLiteral("box %1 %2: %3").arg(box.title).arg(box.flags).arg(box.text);
        seen << m_f->filesInFolder();
        return seen;
    }

    // Sends a drag over the screen and, if it is taken, the drop.
    bool drop(const QList<QUrl> &urls, const QString &text = {})
    {
        // The events take only a pointer to this data, so it must outlive both sendEvent calls
        // below.
        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        const QPoint at = m_screen->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_screen, &enter);
        // As in a real drag, a drop is sent only when the enter event was accepted; a refused
        // enter returns false and sends no drop.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_screen, &dropped);
        return dropped.isAccepted();
    }

    // One row per screen, named as partsOf names it.
    static void addScreenRows()
    {
        QTest::addColumn<Which>("screen");
        for (const Which screen : AllScreens)
            QTest::newRow(partsOf(screen).name) << screen;
    }

private Q_SLOTS:
    void init() { m_f = std::make_unique<ScreenFixture>(); }
    void cleanup()
    {
        // The fixture goes first, closing the menu and any screen, so the count that follows
        // covers every file they opened through FileServices.
        m_f.reset();
        QCOMPARE(platform::FileServices::process().openFileCount(), 0);
    }

    // Each screen with a file of its own, a file that is not there, and no file (a cancelled pick).
    void chooseFile_data()
    {
        // ownFile is static, so its address is a plain function pointer that converts to FileStep.
        const FileStep present = &TestDropAndOpen::ownFile;
        // A path inside the temporary folder that nothing writes, so the folder stays empty.
        const FileStep missing
            = [](ScreenFixture &f, Which) { return f.file(QStringLiteral("escrito a mano.txt")); };
        // An empty path stands for a cancelled dialog.
        const FileStep none = [](ScreenFixture &, Which) { return QString(); };
        const QString pathBox = QStringLiteral("Text1(0)");
        const QString txtHash = QStringLiteral("txtHash");
        const Shown path { { pathBox, ThePath } };
        // Only the generation screen shows the size; the verification screen shows only the path.
        const Shown pathAndSize { { pathBox, ThePath },
            { QStringLiteral("Label1(2)"),
                is(QStringLiteral("Tamaño del archivo es de: %1 Bytes").arg(Content.size())) } };
        // The query screen shows the upper-case md5 of the content. For a missing file or no file
        // its box stays empty, and unlike the other two screens it shows no box.
        const Shown digest { { txtHash, is(QString::fromLatin1(md5Upper(Content))) } };
        const Shown noDigest { { txtHash, is(QString()) } };
        // The lines of the not-found text joined with CRLF, which is the single text of the one
        // box expected.
        const QStringList notFound { texts::fileNotFound().join(QStringLiteral("\r\n")) };

        QTest::addColumn<Which>("screen");
        QTest::addColumn<FileStep>("make");
        // What the screen then shows, the texts of its message boxes and how many files the folder
        // holds.
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QStringList>("boxes");
        // Present rows expect just the file the row made, and the others expect none, because no
        // screen may create a file.
        QTest::addColumn<int>("files");
        QTest::newRow("generation, present")
            << Which::Generation << present << pathAndSize << QStringList() << 1;
        QTest::newRow("generation, missing") << Which::Generation << missing << path << notFound << 0;
        QTest::newRow("generation, none") << Which::Generation << none << path << QStringList() << 0;
        QTest::newRow("verification, present")
            << Which::Verification << present << path << QStringList() << 1;
        QTest::newRow("verification, missing") << Which::Verification << missing << path << notFound << 0;
        QTest::newRow("verification, none") << Which::Verification << none << path << QStringList() << 0;
        QTest::newRow("query, present") << Which::Query << present << digest << QStringList() << 1;
        QTest::newRow("query, missing") << Which::Query << missing << noDigest << QStringList() << 0;
        QTest::newRow("query, none") << Which::Query << none << noDigest << QStringList() << 0;
    }
    // chooseFile leaves the screen, its boxes and the folder as the pick of the same file does.
    void chooseFileDoesWhatAPickDoes_data() { chooseFile_data(); }
    // The path is made once and then used twice: first answering the dialog, then through
    // chooseFile. Between the two halves, leaving the screen and clearing the boxes make the
    // second state hold only what chooseFile caused.
    void chooseFileDoesWhatAPickDoes()
    {
        QFETCH(Which, screen);
        QFETCH(FileStep, make);
        const QString path = make(*m_f, screen);

        open(screen);
        m_f->test.dialogs.answers = { path };
        QTest::mouseClick(control<QPushButton>(m_screen, partsOf(screen).pick), Qt::LeftButton);
        waitForRead();
        const QStringList picked = state();
        leave();
        m_f->test.messages.shown.clear();

        open(screen);
        m_screen->chooseFile(path);
        waitForRead();
        QCOMPARE(state(), picked);
        // No scripted dialog answer is left over.
        QVERIFY(m_f->test.dialogs.answers.isEmpty());
    }

    // And what a pick does, said once more: through chooseFile.
    void chooseFileShowsTheFile_data() { chooseFile_data(); }
    // Each expectation gets the path that was handed in, so ThePath rows want that exact path; box
    // texts are compared in the order the boxes were shown.
    void chooseFileShowsTheFile()
    {
        QFETCH(Which, screen);
        QFETCH(FileStep, make);
        QFETCH(Shown, shown);
        QFETCH(QStringList, boxes);
        QFETCH(int, files);
        const QString path = make(*m_f, screen);
        open(screen);
        m_screen->chooseFile(path);
        waitForRead();

        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            QCOMPARE(textOf(it.key()), it.value()(path));
        const auto &messages = m_f->test.messages.shown;
        QCOMPARE(messages.size(), boxes.size());
        for (qsizetype i = 0; i < boxes.size(); ++i)
            QCOMPARE(messages.at(i).text, boxes.at(i));
        QCOMPARE(m_f->filesInFolder().size(), files);
    }

    // Each row pairs the test's screen with the menu's own enum value and the object name of the
    // screen it must open.
    void menuOpensAScreenWithAFile_data()
    {
        QTest::addColumn<Which>("screen");
        QTest::addColumn<frmPrincipal::Which>("opening");
        QTest::addColumn<QString>("objectName");
        QTest::newRow("Generar") << Which::Generation << frmPrincipal::Which::Generar << "frmAgregoHash";
        QTest::newRow("Corroborar") << Which::Verification << frmPrincipal::Which::Corroborar
                                    << "frmCorroboroHash";
        QTest::newRow("Consultar") << Which::Query << frmPrincipal::Which::Consultar << "frmConsulta";
    }
    // The screen has to be the only visible top-level window, and after leaving it the menu has to
    // be the only one, even though the menu was hidden before. The folder still holds only the one
    // file, so opening with a file reads it and creates nothing.
    void menuOpensAScreenWithAFile()
    {
        QFETCH(Which, screen);
        QFETCH(frmPrincipal::Which, opening);
        QFETCH(QString, objectName);
        const QString path = presentFile(screen);
        // As at start-up: the menu was made but not shown.
        m_f->menu->hide();
        m_screen = qobject_cast<Screen *>(m_f->menu->openScreenWithFile(opening, path));
        QVERIFY(m_screen);
        QCOMPARE(m_screen->objectName(), objectName);
        QCOMPARE(m_f->menu->currentScreen(), m_screen.data());
        QCOMPARE(visibleTopLevels(), QList<QWidget *> { m_screen.data() });
        waitForRead();
        const ScreenParts &parts = partsOf(screen);
        QCOMPARE(textOf(parts.fileBox), parts.shownOf(path, Content));

        leave();
        QCOMPARE(visibleTopLevels(), QList<QWidget *> { m_f->menu.get() });
        QCOMPARE(m_f->filesInFolder().size(), 1);
    }

    // One screen at a time: while one is on view, the menu opens no other.
    void menuOpensNoSecondScreen_data() { addScreenRows(); }
    // Consultar is asked for in every row, the query row included, so even a second screen of the
    // same kind is refused: the call returns null and the current screen stays the same.
    void menuOpensNoSecondScreen()
    {
        QFETCH(Which, screen);
        const QString path = presentFile(screen);
        m_f->menu->hide();
        m_screen = qobject_cast<Screen *>(m_f->menu->openScreenWithFile(partsOf(screen).opening, path));
        QVERIFY(m_screen);
        waitForRead();
        QVERIFY(!m_f->menu->openScreenWithFile(frmPrincipal::Which::Consultar, path));
        QCOMPARE(m_f->menu->currentScreen(), m_screen.data());
    }

    // Text alone is no file: the screen does not take it.
    void dropOfTextIsRefused_data() { addScreenRows(); }
    // drop returns false because plain text is refused at the enter event. The state taken before
    // the drop already includes the written file, so any change at all would show.
    void dropOfTextIsRefused()
    {
        QFETCH(Which, screen);
        presentFile(screen);
        open(screen);
        const QStringList before = state();
        QVERIFY(!drop({}, QStringLiteral("informe.pdf")));
        QCOMPARE(state(), before);
    }

    void dropOfOneFileIsTaken_data()
    {
        QTest::addColumn<Which>("screen");
        for (const Which screen : AllScreens)
            QTest::addRow("%s, one file", partsOf(screen).name) << screen;
    }
    // The drop may take effect after it returns, so the test first waits for any change of state
    // and then for the read. It must end with no box and the file box showing what a pick of the
    // same file shows.
    void dropOfOneFileIsTaken()
    {
        QFETCH(Which, screen);
        const QString path = presentFile(screen);
        open(screen);
        const QStringList before = state();
        QVERIFY(drop({ QUrl::fromLocalFile(path) }));
        QTRY_VERIFY(state() != before);
        waitForRead();

        QVERIFY(m_f->test.messages.shown.isEmpty());
        const ScreenParts &parts = partsOf(screen);
        QCOMPARE(textOf(parts.fileBox), parts.shownOf(path, Content));
    }

    // A source is never told that its file moved, whatever it proposes: some delete the original
    // after a move. A source that offers only a move is refused.
    void dropIsACopyOrALink_data()
    {
        QTest::addColumn<Which>("screen");
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("taken"); // Qt::IgnoreAction: refused
        const int copyOrMove = Qt::CopyAction | Qt::MoveAction;
        const int linkOrMove = Qt::LinkAction | Qt::MoveAction;
        for (const Which screen : AllScreens) {
            const char *name = partsOf(screen).name;
            QTest::addRow("%s, copy or move", name) << screen << copyOrMove << int(Qt::CopyAction);
            QTest::addRow("%s, link or move", name) << screen << linkOrMove << int(Qt::LinkAction);
            QTest::addRow("%s, move only", name) << screen << int(Qt::MoveAction) << int(Qt::IgnoreAction);
        }
    }
    // A drag-move event is sent between enter and drop, as a real drag sends one. Each of the
    // three events must agree on acceptance and action.
    void dropIsACopyOrALink()
    {
        QFETCH(Which, screen);
        QFETCH(int, offered);
        QFETCH(int, taken);
        const QString path = presentFile(screen);
        open(screen);
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(path) });
        const QPoint at = m_screen->rect().center();
        const auto actions = Qt::DropActions(offered);
        // Shift asks for a move where the source offers one.
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(enter.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(m_screen, &enter);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(m_screen, &move);
        QDropEvent dropped(at, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(m_screen, &dropped);
        if (taken == Qt::IgnoreAction) {
            QVERIFY(!enter.isAccepted() && !move.isAccepted() && !dropped.isAccepted());
        } else {
            // QDragEnterEvent and QDragMoveEvent derive from QDropEvent, so one loop checks all
            // three events.
            for (const QDropEvent *event :
                { static_cast<QDropEvent *>(&enter), static_cast<QDropEvent *>(&move), &dropped }) {
                QVERIFY(event->isAccepted());
                QCOMPARE(int(event->dropAction()), taken);
            }
            const ScreenParts &parts = partsOf(screen);
            QTRY_COMPARE(textOf(parts.fileBox), parts.shownOf(path, Content));
            waitForRead();
        }
        // Whether the drop was taken or refused, the file must still be there, alone and
        // unchanged.
        QCOMPARE(m_f->filesInFolder().size(), 1);
        QCOMPARE(readFile(path), Content);
    }

    // Where the open-file dialog starts before any file is chosen: never the program's own folder.
    void startFolderAtFirst_data()
    {
        // Folders inside a temporary one; "gone" does not exist, "link" leads to "a".
        QTest::addColumn<QString>("startedIn");
        // The folder the program was started in and the folder it is installed in are both given
        // to the service; when the two are the same, or the start folder no longer exists, the
        // home folder is expected.
        QTest::addColumn<QString>("installedIn");
        QTest::addColumn<QString>("expected"); // "~": the home folder
        QTest::newRow("started elsewhere") << "a"
                                           << "b"
                                           << "a";
        QTest::newRow("started in the program's folder") << "a"
                                                         << "a"
                                                         << "~";
        QTest::newRow("started there through a link") << "link"
                                                      << "a"
                                                      << "~";
        QTest::newRow("started in a folder since removed") << "gone"
                                                           << "b"
                                                           << "~";
    }
    // "link" is a link to "a", so the third row shows the comparison sees through the link to the
    // installed folder "a".
    void startFolderAtFirst()
    {
        QFETCH(QString, startedIn);
        QFETCH(QString, installedIn);
        QFETCH(QString, expected);
        const QDir root(m_f->dir.path());
        QVERIFY(root.mkdir(QStringLiteral("a")) && root.mkdir(QStringLiteral("b")));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("a")), root.filePath(QStringLiteral("link"))));
        const platform::FileDialogService dialogs(root.filePath(startedIn), root.filePath(installedIn));
        // The service answers in native separators, so the expected folder is converted the same
        // way.
        const QString folder = expected == QStringLiteral("~") ? QDir::homePath() : root.filePath(expected);
        QCOMPARE(dialogs.startFolder(), QDir::toNativeSeparators(folder));
    }

    // After a file is chosen, in the dialog or by a drop, the next dialog of any screen starts in its
    // folder; a cancel changes nothing.
    void dialogStartsInTheLastChosenFolder_data()
    {
        QTest::addColumn<Which>("screen");
        QTest::addColumn<bool>("dropped");
        for (const Which screen : AllScreens) {
            QTest::addRow("%s, picked", partsOf(screen).name) << screen << false;
            QTest::addRow("%s, dropped", partsOf(screen).name) << screen << true;
        }
    }
    // The file sits in a subfolder, "elegidos", so its folder cannot be confused with the
    // temporary folder or with where the dialog starts at first.
    void dialogStartsInTheLastChosenFolder()
    {
        QFETCH(Which, screen);
        QFETCH(bool, dropped);
        const ScreenParts &parts = partsOf(screen);
        QVERIFY(QDir(m_f->dir.path()).mkdir(QStringLiteral("elegidos")));
        const QString chosenFolder = m_f->file(QStringLiteral("elegidos"));
        const QString path = chosenFolder + QDir::separator()
            + parts.fileName(QStringLiteral("informe"), md5Upper(Content), QStringLiteral(".pdf"));
        QVERIFY(writeFile(path, Content));
        const QString atFirst = m_f->test.dialogs.startFolder();
        // The first folder must not be the program's own folder, as startFolderAtFirst requires.
        QVERIFY(atFirst != QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
        // A reference, so that dialogs opened later appear in it.
        auto &requests = m_f->test.dialogs.requests;

        open(screen);
        const auto pick = [&](const QString &answer) {
            m_f->test.dialogs.answers = { answer };
            QTest::mouseClick(control<QPushButton>(m_screen, parts.pick), Qt::LeftButton);
            waitForRead();
        };
        // Two cancels in a row, to show that a cancel leaves the start folder unchanged each time,
        // not only the first time.
        pick(QString()); // a cancel
        pick(QString());
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).initDir, atFirst);
        QCOMPARE(requests.at(1).initDir, atFirst);

        if (dropped) {
            QVERIFY(drop({ QUrl::fromLocalFile(path) }));
            QTRY_COMPARE(textOf(parts.fileBox), parts.shownOf(path, Content));
            waitForRead();
        } else {
            pick(path);
            QCOMPARE(textOf(parts.fileBox), parts.shownOf(path, Content));
        }
        // The screen is left and opened again, so the start folder must carry over from one screen
        // instance to the next.
        leave();
        open(screen);
        pick(QString());
        // A cancelled pick still records the folder the dialog started in, which must now be the
        // chosen file's folder.
        QCOMPARE(requests.last().initDir, chosenFolder);
    }

    // An address that is not a file of this computer is refused with a box, and changes nothing.
    void dropOfOtherThingsIsRefused_data() { addScreenRows(); }
    // Such a drop is accepted, so drop returns true, and the refusal comes as a box. Once the box
    // is cleared, the state must equal the one from before, showing the box was the only change.
    void dropOfOtherThingsIsRefused()
    {
        QFETCH(Which, screen);
        presentFile(screen);
        open(screen);
        const QStringList before = state();
        QVERIFY(drop({ QUrl(QStringLiteral("https://example.org/informe.pdf")) }));
        QTRY_VERIFY(state() != before);
        waitForRead();

        QCOMPARE(m_f->test.messages.shown.size(), 1);
        const ShownBox box = m_f->test.messages.shown.first();
        QCOMPARE(box.title, QStringLiteral("Arrastrar y soltar"));
        QCOMPARE(box.text, QStringLiteral("Suelte archivos de este equipo."));
        QCOMPARE(box.flags, int(platform::vbExclamation));
        m_f->test.messages.shown.clear();
        QCOMPARE(state(), before);
    }

    // Two files or a folder dropped on a screen open the many-files window in its place, which reads
    // them and renames nothing; leaving it shows the menu.
    void dropOfSeveralOpensManyFiles_data()
    {
        // The screen's own file plus "otro.txt", two files dropped together.
        const DropStep twoFiles = [](ScreenFixture &f, const QString &taken) {
            const QString other = f.file(QStringLiteral("otro.txt"));
            return writeFile(other, "otro") ? QList { QUrl::fromLocalFile(taken), QUrl::fromLocalFile(other) }
                                            : QList<QUrl>();
        };
        // The temporary folder itself, which then holds the screen's own file and "otro.txt", so
        // it too comes to two files.
        const DropStep folder = [](ScreenFixture &f, const QString &) {
            return writeFile(f.file(QStringLiteral("otro.txt")), "otro")
                ? QList { QUrl::fromLocalFile(f.dir.path()) }
                : QList<QUrl>();
        };
        QTest::addColumn<Which>("screen");
        QTest::addColumn<DropStep>("dropped");
        for (const Which screen : AllScreens) {
            const char *name = partsOf(screen).name;
            QTest::addRow("%s, two files", name) << screen << twoFiles;
            QTest::addRow("%s, folder", name) << screen << folder;
        }
    }
    // The screen must be destroyed, and the many-files window must appear as a top-level window in
    // its place. Once that window has finished reading, it must hold two rows with "otro.txt" and
    // its digest in row 1, show no box, leave the folder listing as it was, and keep the menu
    // hidden until its own cmdSalir is clicked.
    void dropOfSeveralOpensManyFiles()
    {
        QFETCH(Which, screen);
        QFETCH(DropStep, dropped);
        // The screen's own file is written first and passed as the file the screen would take.
        const QList<QUrl> urls = dropped(*m_f, presentFile(screen));
        QVERIFY(!urls.isEmpty());
        open(screen);
        const QStringList filesBefore = m_f->filesInFolder();
        QVERIFY(drop(urls));
        QTRY_VERIFY(!m_screen);
        QWidget *many = nullptr;
        QTRY_VERIFY((many = topLevel(QStringLiteral("frmVariosArchivos"))));
        auto *window = qobject_cast<frmVariosArchivos *>(many);
        QVERIFY(window);
        QTRY_VERIFY(!window->isBusy());
        QCOMPARE(window->model().size(), 2);
        QCOMPARE(window->model().row(1).file.shownName, QStringLiteral("otro.txt"));
        QCOMPARE(window->model().row(1).digest, QString::fromLatin1(md5Upper("otro")));
        QVERIFY(m_f->test.messages.shown.isEmpty());
        QCOMPARE(m_f->filesInFolder(), filesBefore);
        QVERIFY(!m_f->menu->isVisible());
        QTest::mouseClick(control<QPushButton>(window, QStringLiteral("cmdSalir")), Qt::LeftButton);
        flushDeletes();
        QVERIFY(!topLevel(QStringLiteral("frmVariosArchivos")));
        QVERIFY(m_f->menu->isVisible());
    }
};

// QTEST_MAIN makes the application and runs each private slot with its rows. The moc include is
// needed because this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDropAndOpen)
#include "tst_drop_and_open.moc"
