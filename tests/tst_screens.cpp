/*
 * Drives the generation, verification and query screens of frmPrincipal through their own buttons,
 * with a TestServices bundle whose scripted boxes, file dialogs and folder browser take the user's
 * place and record what they were asked. init() builds a fresh menu and temporary folder for every
 * test function and data row; cleanup() checks that file number 1 is closed, then destroys the
 * menu and runs the deferred deletions. Each test first calls open(), which also points the box
 * recorder at the screen's status label, so every recorded box keeps what that label read while
 * the box was up. click() waits until any digest read it started has ended, so later checks see
 * the finished result. Expected digests come from the external md5sum tool, never from the code
 * under test.
 */
#include "TestServices.h"

#include "naming/TaggedName.h"
#include "platform/FileServices.h"
#include "platform/MessageBox.h"
#include "screens/frmAgregoHash.h"
#include "screens/frmCorroboroHash.h"
#include "shell/frmPrincipal.h"

#include <QPointer>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The exact text the screens show when a path is not there; the generation, verification, pick and
// round-trip tests all compare against it.
const QString NotFound53 = QStringLiteral("El archivo no se encuentra en el path seleccionado, \r\n"
                                          "corrobore la ubicación del archivo al que quiere generarle HASH");

// The digest that md5sum prints, in upper case.
QString md5sum(const QString &path)
{
    // The tool prints the hex digest first and the file name after it, so the first 32 bytes are
    // the digest alone.
    QProcess process;
    process.start(QStringLiteral("md5sum"), { path });
    // Waits up to two minutes, enough for the file over 2 GiB; a timeout or a missing tool gives
    // an empty text, so every comparison built on it fails instead of passing by accident.
    if (!process.waitForFinished(120000))
        return {};
    // Upper case because the screens write and compare digests in upper case, as the tagged names
    // in these tests show.
    return QString::fromLatin1(process.readAllStandardOutput().left(32).toUpper());
}

} // namespace

// The three screens driven through their own buttons, with scripted dialogs and message boxes.
class TestScreens : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run because TestServices cannot be copied and its services point into
    // it; init() clears what it recorded before each test.
    TestServices m_test;
    // Rebuilt in every init() and destroyed in cleanup(), so no screen state carries over from one
    // test or data row to the next.
    std::unique_ptr<frmPrincipal> m_menu;
    // A new folder per test, so filesInFolder() sees only what the current test and the screen
    // made.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Not owned: the screen the menu showed after the last open(); it dangles once the menu is
    // reset, hence cleared in cleanup().
    QWidget *m_screen = nullptr;

    // Native separators so the result matches, character for character, the paths the screens put
    // in their boxes and labels.
    QString file(const QString &name) const { return QDir::toNativeSeparators(m_dir->filePath(name)); }
    // Hidden files are listed too, so a dot-named file such as .perfil still counts if the screen
    // leaves it behind.
    QStringList filesInFolder() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }

    // Opens a screen through the menu exactly as a user would, then wires the status probe for the
    // boxes that screen will show.
    void open(const QString &menuButton, const QString &statusLabel)
    {
        QTest::mouseClick(control<QPushButton>(m_menu.get(), menuButton), Qt::LeftButton);
        m_screen = m_menu->currentScreen();
        QVERIFY(m_screen);
        auto *status = control<QLabel>(m_screen, statusLabel);
        // ScriptedMessages calls this probe at the moment each box is recorded, which is how a
        // test can check the working status that was on screen while the box was open.
        m_test.messages.statusProbe = [status] { return status ? status->text() : QString(); };
    }
    void click(const QString &name)
    {
        // The wait is needed after every click, since a digest read may still be running when the
        // click returns.
        QTest::mouseClick(control<QPushButton>(m_screen, name), Qt::LeftButton);
        waitForRead();
    }
    // The digest is read off the window's thread: waits until a read that a click started has ended.
    void waitForRead()
    {
        // A QPointer, so that if the click closed the screen (cmdSalir) the wait ends instead of
        // reading a deleted object; a screen that is not a Screen gives null and passes at once.
        const QPointer<Screen> screen = qobject_cast<Screen *>(m_screen);
        // Two minutes, like md5sum, because the largest test file is over 2 GiB.
        QTRY_VERIFY_WITH_TIMEOUT(!screen || !screen->isReading(), 120000);
    }
    QString text(const QString &name) const
    {
        // The same names are line edits on one screen and labels on another, so the edit is tried
        // first and the label after.
        if (auto *edit = control<QLineEdit>(m_screen, name))
            return edit->text();
        return control<QLabel>(m_screen, name)->text();
    }
    void pick(const QString &path)
    {
        // One scripted answer for the open-file dialog; pick(QString()) makes that answer empty,
        // which ScriptedDialogs treats as a cancel.
        m_test.dialogs.answers = { path };
        click(QStringLiteral("Command1(0)"));
    }
    ShownBox onlyBox()
    {
        // QCOMPARE returns from the function it sits in, and onlyBox must return a value, so the
        // check runs in a void lambda; on failure the test is still marked failed and value(0)
        // gives a default ShownBox.
        [&] { QCOMPARE(m_test.messages.shown.size(), 1); }();
        return m_test.messages.shown.value(0);
    }

private Q_SLOTS:
    // Every data row runs init() and cleanup() again, so each row starts with an empty record, no
    // scripted buttons, hashing available and a new folder and menu.
    void init()
    {
        m_test.messages.shown.clear();
        // Leftover scripted buttons would answer the next test's boxes, so they are dropped.
        m_test.messages.answers.clear();
        m_test.dialogs.requests.clear();
        m_test.hashingAvailable = true;
        m_test.hashingObjectsMade = 0;
        m_test.onHashing = nullptr;
        // The folder comes before the menu because the screens only ever see paths inside it
        // through the dialogs.
        m_dir = std::make_unique<QTemporaryDir>();
        m_menu = std::make_unique<frmPrincipal>(m_test.services);
        m_menu->show();
    }
    void cleanup()
    {
        // Checked before the teardown, so the result reflects what the screens did during the
        // test, including failure paths, and not the menu being destroyed.
        QVERIFY(!platform::FileServices::process().isOpen(1));
        // Cleared before the menu goes, since the probe holds a raw pointer to a label that is
        // about to be deleted.
        m_test.messages.statusProbe = nullptr;
        m_menu.reset();
        // Screens unloaded with deleteLater are only gone after this, so the next test starts
        // without them.
        flushDeletes();
        m_screen = nullptr;
    }

    // Query screen.

    void queryOutcomes_data()
    {
        // Each row names the picked file, what it holds and whether the query screen should show a
        // digest for it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("digestExpected");
        QTest::newRow("picked") << "informe.pdf" << QByteArray("contenido\n") << true;
        // A name already in tagged form gets the same treatment as any other on the query screen.
        QTest::newRow("picked, tagged name")
            << "x_0123456789ABCDEF0123456789ABCDEF.txt" << QByteArray("x") << true;
        // An empty name keeps the path empty, so the dialog answers with an empty text, a cancel.
        QTest::newRow("cancelled") << "" << QByteArray() << false;
        // A folder picked in place of a file; the row after it picks a file that is never written.
        QTest::newRow("unreadable: a folder") << "carpeta" << QByteArray() << false;
        QTest::newRow("unreadable: gone") << "borrado.txt" << QByteArray() << false;
    }
    void queryOutcomes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, digestExpected);
        // Stays a null text for the cancel row, so the label check below expects only the fixed
        // prefix.
        QString path = name.isEmpty() ? QString() : file(name);
        // Only rows that expect a digest get a file; borrado.txt is never written, so it is not
        // there when the screen reads it.
        if (digestExpected)
            QVERIFY(writeFile(path, content));
        if (name == QStringLiteral("carpeta"))
            QVERIFY(QDir(m_dir->path()).mkdir(name));

        // The query screen has no status label to probe.
        open(QStringLiteral("ConHasg"), QString());
        QCOMPARE(text(QStringLiteral("lblHash")), QStringLiteral("Hash del Archivo "));
        // Typed text that any pick must replace: with the digest, or with nothing on cancel and on
        // an unreadable file.
        control<QLineEdit>(m_screen, QStringLiteral("txtHash"))->setText(QStringLiteral("typed by the user"));
        m_test.dialogs.answers = { path };
        click(QStringLiteral("cmdSel"));

        // The label always reads the prefix plus the chosen path, even when nothing could be read;
        // on cancel it is the prefix alone.
        QCOMPARE(text(QStringLiteral("lblHash")), QStringLiteral("Hash del Archivo ") + path);
        // No outcome shows a box, even unreadable ones: the query screen fails silently by leaving
        // the digest empty.
        QCOMPARE(text(QStringLiteral("txtHash")), digestExpected ? md5sum(path) : QString());
        QVERIFY(m_test.messages.shown.isEmpty());
        const auto request = m_test.dialogs.requests.value(0);
        // The open-file request the query screen makes carries these values and, unlike
        // generation, no title or filter.
        QCOMPARE(request.flags, 4100);
        QCOMPARE(request.filterIndex, 1);
        QVERIFY(request.dialogTitle.isEmpty() && request.filter.isEmpty());
        if (digestExpected) {
            // The query screen only reads: the content is untouched and the file keeps its name.
            QCOMPARE(readFile(path), content);
            QVERIFY(QFile::exists(path));
        }
    }

    // Generation screen.

    void generationTagsTheFile_data()
    {
        // Each row gives a picked name, the part of the new name before the digest, and the part
        // after it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stemOfNewName");
        QTest::addColumn<QString>("extension");
        QTest::newRow("informe.pdf") << "informe.pdf"
                                     << "informe_"
                                     << ".pdf";
        QTest::newRow("stem ends with _") << "informe_.pdf"
                                          << "informe_"
                                          << ".pdf";
        // The stem ends at the first dot and everything from that dot on is kept as the extension:
        // "año 2026.final.pdf" becomes "año 2026_" + digest + ".final.pdf".
        QTest::newRow("several dots") << "año 2026.final.pdf"
                                      << "año 2026_"
                                      << ".final.pdf";
        // A name starting with a dot has an empty stem, so the new name starts with the
        // underscore; the row above shows a stem that already ends with an underscore gets no
        // second one.
        QTest::newRow("leading dot") << ".perfil"
                                     << "_"
                                     << ".perfil";
    }
    void generationTagsTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, stemOfNewName);
        QFETCH(QString, extension);
        // 1234 bytes so the size line has a known number to show.
        const QByteArray content(1234, 'z');
        QVERIFY(writeFile(file(name), content));
        const QString digest = md5sum(file(name));

        open(QStringLiteral("cmdMarbeto"), QStringLiteral("lblEspere"));
        // Nothing has run yet, so the status label is empty.
        QCOMPARE(text(QStringLiteral("lblEspere")), QString());
        pick(file(name));
        QCOMPARE(text(QStringLiteral("Text1(0)")), file(name));
        auto *sizeLine = control<QLabel>(m_screen, QStringLiteral("Label1(2)"));
        // The size appears as soon as a file is picked, in blue, and the label lies inside its
        // frame.
        QCOMPARE(sizeLine->text(), QStringLiteral("Tamaño del archivo es de: 1234 Bytes"));
        QCOMPARE(sizeLine->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(QRect(QPoint(), sizeLine->parentWidget()->size()).contains(sizeLine->geometry()));
        const auto request = m_test.dialogs.requests.value(0);
        QCOMPARE(
            request.dialogTitle, QStringLiteral("Seleccione el archivo al que le desea generar el HASH"));
        QCOMPARE(request.filter, QStringLiteral("Todos los tipos de arhivos"));

        // onHashing runs while the digest is computed; it records whether file number 1 is open at
        // that moment.
        bool numberOneHeldDuringDigest = false;
        m_test.onHashing = [&] { numberOneHeldDuringDigest = platform::FileServices::process().isOpen(1); };
        click(QStringLiteral("Command1(2)"));
        QVERIFY(numberOneHeldDuringDigest);
        // Number 2 is the last one opened during generation.
        QCOMPARE(platform::FileServices::process().lastOpenedNumber(), 2);
        const QString newName = stemOfNewName + digest + extension;
        // Exactly the new name and nothing else: the original is renamed, not copied, and it keeps
        // its bytes.
        QCOMPARE(filesInFolder(), QStringList { newName });
        QCOMPARE(readFile(file(newName)), content);
        const ShownBox box = onlyBox();
        QCOMPARE(
            box.text, QStringLiteral("Hash generado exitosamente\r\nNombre del archivo generado:") + newName);
        QCOMPARE(box.flags, 64);
        QCOMPARE(box.title, QStringLiteral("Generación de Hash Correcta"));
        // The box appeared while the working text was up; the finished text replaces it only after
        // the box is closed.
        QCOMPARE(box.statusWhileOpen, QStringLiteral("Generando Hash. Por favor espere..."));
        QCOMPARE(text(QStringLiteral("lblEspere")), QStringLiteral("Generación de Hash finalizada"));
        // Path and size are cleared after success, which is why the second click just below meets
        // "Faltan Datos".
        QCOMPARE(text(QStringLiteral("Text1(0)")), QString());
        QCOMPARE(sizeLine->text(), QString());

        // A second "Generar Hash " finds nothing picked.
        click(QStringLiteral("Command1(2)"));
        QCOMPARE(m_test.messages.shown.value(1).title, QStringLiteral("Faltan Datos"));
    }

    void generationFailures_data()
    {
        // sabotage is what happens to the picked file after the pick and before "Generar Hash";
        // status is what the status label reads afterwards.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sabotage");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::newRow("nothing picked")
            << ""
            << ""
            << "Debe Seleccionar un archivo para la Generación del HASH" << 64 << "Faltan Datos"
            << "";
        // A name with no dot has no extension to keep, so generation refuses it.
        QTest::newRow("no extension")
            << "LEEME"
            << ""
            << "El archivo seleccionado no tiene ninguna extención válida" << 48 << "ERROR"
            << "Error en la Generación del HASH";
        QTest::newRow("deleted after the pick") << "informe.pdf"
                                                << "delete" << NotFound53 << 48 << "ERROR"
                                                << "Error en la Generación del HASH";
        QTest::newRow("replaced by a folder")
            << "informe.pdf"
            << "folder"
            << "Error de acceso a la ruta o el archivo: no es un archivo común "
               "(carpeta, tubería, socket o dispositivo)"
            << 48 << "ERROR"
            << "Error en la Generación del HASH";
        QTest::newRow("new name taken") << "informe.pdf"
                                        << "taken"
                                        << "El archivo ya existe" << 48 << "ERROR"
                                        << "Error en la Generación del HASH";
        // The picked name is 234 characters and can be written, but the tagged name would be 230 +
        // 1 + 32 + 4 = 267.
        QTest::newRow("new name too long") << QString(230, u'x') + ".txt"
                                           << ""
                                           << "Nombre o número de archivo incorrecto" << 48 << "ERROR"
                                           << "Error en la Generación del HASH";
        // The digest component cannot be made, so the work ends before any file changes.
        QTest::newRow("hashing unavailable") << "informe.pdf"
                                             << "nohash"
                                             << "No se puede crear el componente de hash" << 48 << "ERROR"
                                             << "Error en la Generación del HASH";
    }
    void generationFailures()
    {
        QFETCH(QString, name);
        QFETCH(QString, sabotage);
        QFETCH(QString, message);
        QFETCH(int, flags);
        QFETCH(QString, title);
        QFETCH(QString, status);
        const QByteArray content("original");
        open(QStringLiteral("cmdMarbeto"), QStringLiteral("lblEspere"));
        if (!name.isEmpty()) {
            QVERIFY(writeFile(file(name), content));
            pick(file(name));
        }
        // The size line as the pick left it, to show a failure leaves it alone.
        const QString sizeLine = text(QStringLiteral("Label1(2)"));
        QString other;
        // Both the delete and the folder rows remove the file after the pick, so the screen still
        // holds its path.
        if (sabotage == QStringLiteral("delete") || sabotage == QStringLiteral("folder"))
            QVERIFY(QFile::remove(file(name)));
        if (sabotage == QStringLiteral("folder"))
            QVERIFY(QDir(m_dir->path()).mkdir(name));
        if (sabotage == QStringLiteral("taken")) {
            // Works out the exact name the screen would pick and fills it first, so the rename has
            // to fail without touching the other file.
            other = QStringLiteral("informe_") + md5sum(file(name)) + QStringLiteral(".pdf");
            QVERIFY(writeFile(file(other), "somebody else's"));
        }
        // Only the nohash row turns the component off; every other row has it available.
        m_test.hashingAvailable = sabotage != QStringLiteral("nohash");
        const QStringList before = filesInFolder();

        click(QStringLiteral("Command1(2)"));
        const ShownBox box = onlyBox();
        QCOMPARE(box.text, message);
        QCOMPARE(box.flags, flags);
        QCOMPARE(box.title, title);
        QCOMPARE(text(QStringLiteral("lblEspere")), status);
        // No failure creates, renames or removes a file.
        QCOMPARE(filesInFolder(), before);
        // A failure keeps the picked path in its box; with nothing picked the box stays empty.
        QCOMPARE(text(QStringLiteral("Text1(0)")), name.isEmpty() ? QString() : file(name));
        QCOMPARE(text(QStringLiteral("Label1(2)")), sizeLine);
        // The original content is checked only where a regular file still sits at that path.
        if (QFileInfo(file(name)).isFile())
            QCOMPARE(readFile(file(name)), content);
        if (!other.isEmpty())
            QCOMPARE(readFile(file(other)), QByteArray("somebody else's"));
    }

    void generationCancelKeepsEverything()
    {
        // Three bytes, so the size line reads 3 after the first pick.
        QVERIFY(writeFile(file(QStringLiteral("a.txt")), "abc"));
        open(QStringLiteral("cmdMarbeto"), QStringLiteral("lblEspere"));
        pick(file(QStringLiteral("a.txt")));
        // A cancelled second dialog changes neither the path nor the size, and shows no box.
        pick(QString());
        QCOMPARE(text(QStringLiteral("Text1(0)")), file(QStringLiteral("a.txt")));
        QCOMPARE(text(QStringLiteral("Label1(2)")), QStringLiteral("Tamaño del archivo es de: 3 Bytes"));
        QVERIFY(m_test.messages.shown.isEmpty());
    }

    void generationPickOfAMissingFile()
    {
        // A real file is picked first so the later failing pick has an earlier size line to leave
        // behind.
        QVERIFY(writeFile(file(QStringLiteral("a.txt")), "abc"));
        open(QStringLiteral("cmdMarbeto"), QStringLiteral("lblEspere"));
        pick(file(QStringLiteral("a.txt")));
        // A path the dialog returns that does not exist, as if typed by hand.
        pick(file(QStringLiteral("escrito a mano.txt")));
        const ShownBox box = onlyBox();
        QCOMPARE(box.text, NotFound53);
        QCOMPARE(box.title, QStringLiteral("ERROR"));
        QCOMPARE(text(QStringLiteral("Text1(0)")), file(QStringLiteral("escrito a mano.txt")));
        // The box shows the missing path and error status, but the size line still shows the
        // earlier file's 3 bytes.
        QCOMPARE(text(QStringLiteral("Label1(2)")), QStringLiteral("Tamaño del archivo es de: 3 Bytes"));
        QCOMPARE(text(QStringLiteral("lblEspere")), QStringLiteral("Error en la Generación del HASH"));
        // Picking the missing path does not create it.
        QVERIFY(!QFile::exists(file(QStringLiteral("escrito a mano.txt"))));
    }

    void generationIgnoresASecondClickWhileTagging()
    {
        // A single file, so a second successful run would show up as a second box or a second
        // file.
        QVERIFY(writeFile(file(QStringLiteral("doble.txt")), "twice"));
        open(QStringLiteral("cmdMarbeto"), QStringLiteral("lblEspere"));
        pick(file(QStringLiteral("doble.txt")));
        auto *generate = control<QPushButton>(m_screen, QStringLiteral("Command1(2)"));
        // Queued now, delivered while the read runs and the button is disabled.
        QMetaObject::invokeMethod(generate, &QPushButton::click, Qt::QueuedConnection);
        // This click starts the read; exactly one success box and one file afterwards prove the
        // queued click did nothing.
        QTest::mouseClick(generate, Qt::LeftButton);
        waitForRead();
        QCOMPARE(m_test.messages.shown.size(), 1);
        QCOMPARE(m_test.messages.shown.value(0).title, QStringLiteral("Generación de Hash Correcta"));
        QCOMPARE(filesInFolder().size(), 1);
    }

    void generationOfAFileOver2GiB()
    {
        const QString name = QStringLiteral("grande.bin");
        {
            // Closed at the end of the block, before md5sum and the screen read the file.
            QFile sparse(file(name));
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            // (2 << 30) + 1 = 2147483649 bytes, one more than 2 GiB and above the largest signed
            // 32-bit value, 2147483647; resize extends the new file without writing the bytes.
            QVERIFY(sparse.resize((qint64(2) << 30) + 1));
        }
        const QString digest = md5sum(file(name));
        open(QStringLiteral("cmdMarbeto"), QStringLiteral("lblEspere"));
        pick(file(name));
        QCOMPARE(
            text(QStringLiteral("Label1(2)")), QStringLiteral("Tamaño del archivo es de: 2147483649 Bytes"));
        // The full size must go through the whole digest and rename, ending in a success box and a
        // tagged name.
        click(QStringLiteral("Command1(2)"));
        QCOMPARE(onlyBox().flags, 64);
        QCOMPARE(
            filesInFolder(), QStringList { QStringLiteral("grande_") + digest + QStringLiteral(".bin") });
    }

    // Verification screen.

    void verificationOfAnUnchangedFile()
    {
        // The name is built from md5sum's digest of "v1" and the file is renamed to it, so the tag
        // is right from the start.
        QVERIFY(writeFile(file(QStringLiteral("informe.pdf")), "v1"));
        const QString tagged = file(QStringLiteral("informe_") + md5sum(file(QStringLiteral("informe.pdf")))
            + QStringLiteral(".pdf"));
        QVERIFY(QFile::rename(file(QStringLiteral("informe.pdf")), tagged));

        // The verification screen, with its status label probed.
        open(QStringLiteral("CorrHas"), QStringLiteral("lblCorroboroHash"));
        pick(tagged);
        QCOMPARE(m_test.dialogs.requests.value(0).dialogTitle,
            QStringLiteral("Seleccione el archivo al que le desea corroborar el HASH"));
        click(QStringLiteral("Command1(1)"));
        const ShownBox box = onlyBox();
        QCOMPARE(box.text, QStringLiteral("El HASH del archivo es correcto"));
        // The success box uses these flags; messageBoxFlags shows they give a right-aligned label
        // with no icon.
        QCOMPARE(box.flags, 524288);
        QCOMPARE(box.title, QStringLiteral("Corroboración de HASH"));
        QCOMPARE(box.statusWhileOpen, QStringLiteral("Corroborando Hash... Por Favor Espere..."));
        // After success the status label and the second path box are cleared, and the file keeps
        // its name.
        QCOMPARE(text(QStringLiteral("lblCorroboroHash")), QString());
        QCOMPARE(text(QStringLiteral("Text1(1)")), QString());
        QVERIFY(QFile::exists(tagged));
    }

    void verificationOfAChangedFile_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes re-tags") << int(platform::vbYes);
        QTest::newRow("No keeps the name") << int(platform::vbNo);
    }
    void verificationOfAChangedFile()
    {
        QFETCH(int, answer);
        // md5Upper gives the upper-case digest of "old content", so the name carries a digest the
        // file no longer matches.
        const QString oldDigest = QString::fromLatin1(md5Upper("old content"));
        const QString tagged = file(QStringLiteral("informe_") + oldDigest + QStringLiteral(".pdf"));
        // The file written under that name holds "new content", whose digest differs.
        QVERIFY(writeFile(tagged, "new content"));
        const QString newDigest = md5sum(tagged);

        open(QStringLiteral("CorrHas"), QStringLiteral("lblCorroboroHash"));
        pick(tagged);
        // One scripted answer for the question box; the outcome box after it gets the default OK.
        m_test.messages.answers = { answer };
        click(QStringLiteral("Command1(1)"));

        // Every run shows two boxes: the question about the mismatch, then the outcome.
        QCOMPARE(m_test.messages.shown.size(), 2);
        const ShownBox question = m_test.messages.shown.value(0);
        // The question gives the file's current digest first and the digest from the name second.
        QCOMPARE(question.text,
            QStringLiteral("El HASH obtenido del archivo solicitado no es valido\r\n(HASH del archivo: ")
                + newDigest + QStringLiteral("\r\nHASH obtenido tras la verificación: ") + oldDigest
                + QStringLiteral(")\r\n\r\nDesea cambiarlo?"));
        QCOMPARE(question.flags, 292);
        QCOMPARE(question.title, QStringLiteral("Atención"));
        QCOMPARE(question.statusWhileOpen, QStringLiteral("Corroborando Hash... Por Favor Espere..."));
        const ShownBox outcome = m_test.messages.shown.value(1);
        QCOMPARE(outcome.statusWhileOpen, QStringLiteral("Corroborando Hash... Por Favor Espere..."));
        // The picked path stays in the first box whichever answer is given.
        QCOMPARE(text(QStringLiteral("Text1(0)")), tagged);
        QCOMPARE(text(QStringLiteral("lblCorroboroHash")), QString());
        // Yes renames to the current digest and shows the new path; No keeps the name and leaves
        // the second box empty.
        if (answer == platform::vbYes) {
            const QString retagged = file(QStringLiteral("informe_") + newDigest + QStringLiteral(".pdf"));
            QCOMPARE(text(QStringLiteral("Text1(1)")), retagged);
            QCOMPARE(filesInFolder(), QStringList { naming::fileNameOf(retagged) });
            QCOMPARE(readFile(retagged), QByteArray("new content"));
            QCOMPARE(outcome.text, QStringLiteral("El archivo se modificó satisfactoriamente"));
            QCOMPARE(outcome.flags, 0);
            QCOMPARE(outcome.title, QStringLiteral("Corroboración de HASH"));
        } else {
            QCOMPARE(text(QStringLiteral("Text1(1)")), QString());
            QCOMPARE(filesInFolder(), QStringList { naming::fileNameOf(tagged) });
            QCOMPARE(outcome.text, QStringLiteral("El archivo mantendrá el código Hash inválido"));
            QCOMPARE(outcome.flags, 48);
            QCOMPARE(outcome.title, QStringLiteral("HASH inválido"));
        }
    }

    void verificationFailures_data()
    {
        // setup picks the fixture; hashingObjects is how many hashing objects the check should
        // create before it stops.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("hashingObjects");
        // The same text comes from a name with no extension and from checking with nothing picked.
        const QString invalidCall = QStringLiteral("Llamada a procedimiento o argumento no válidos");
        QTest::newRow("not a tagged name")
            << "informe.pdf"
            << "El Archivo seleccionado no corresponde con el formato de un archivo "
               "con HASH de Intercambio"
            << 16 << 0;
        // LEEME has no dot, so it has no extension part.
        QTest::newRow("no extension") << "LEEME" << invalidCall << 48 << 0;
        QTest::newRow("nothing picked") << "" << invalidCall << 48 << 0;
        // Picked while it exists, then removed before the check.
        QTest::newRow("file gone") << "gone" << NotFound53 << 48 << 0;
        // A lower-case tag whose upper-case twin already exists; Yes is scripted, so the rename is
        // tried and has to fail.
        QTest::newRow("re-tag to a taken name") << "taken"
                                                << "El archivo ya existe" << 48 << 1;
        QTest::newRow("hashing unavailable") << "nohash"
                                             << "No se puede crear el componente de hash" << 48 << 0;
        // A lower-case digest in the name does not match the upper-case one the screen computes,
        // so the question box comes up; nothing is scripted, so it is answered OK.
        QTest::newRow("digest in lower case differs") << "lower"
                                                      << "" << 292 << 1;
    }
    void verificationFailures()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(int, flags);
        QFETCH(int, hashingObjects);
        const QByteArray content("checked");
        const QString digest = QString::fromLatin1(md5Upper(content));
        // By default the name carries the right upper-case digest of the content; gone and nohash
        // use this path.
        QString path = file(QStringLiteral("doc_") + digest + QStringLiteral(".txt"));
        if (setup == QStringLiteral("informe.pdf") || setup == QStringLiteral("LEEME"))
            path = file(setup);
        // The lower-case digest makes the name differ from what the screen computes, while the
        // file still matches.
        if (setup == QStringLiteral("lower") || setup == QStringLiteral("taken"))
            path = file(QStringLiteral("doc_") + digest.toLower() + QStringLiteral(".txt"));
        if (!setup.isEmpty())
            QVERIFY(writeFile(path, content));
        QString taken;
        if (setup == QStringLiteral("taken")) {
            taken = file(QStringLiteral("doc_") + digest + QStringLiteral(".txt"));
            QVERIFY(writeFile(taken, "other"));
            // Yes makes the screen go ahead with the rename onto the taken name.
            m_test.messages.answers = { platform::vbYes };
        }
        // Only the nohash row turns the component off.
        m_test.hashingAvailable = setup != QStringLiteral("nohash");

        open(QStringLiteral("CorrHas"), QStringLiteral("lblCorroboroHash"));
        if (!setup.isEmpty())
            pick(path);
        // Removed after the pick, so the screen holds a path that is gone.
        if (setup == QStringLiteral("gone"))
            QVERIFY(QFile::remove(path));
        const QStringList before = filesInFolder();
        click(QStringLiteral("Command1(1)"));

        // The last box shown is the outcome; value() gives a default box if none was shown.
        const ShownBox box = m_test.messages.shown.value(m_test.messages.shown.size() - 1);
        if (!message.isEmpty()) {
            QCOMPARE(box.text, message);
            QCOMPARE(box.title, QStringLiteral("ERROR"));
        }
        // For taken the question comes first, so the first box has the question's flags.
        QCOMPARE(m_test.messages.shown.value(0).flags, setup == QStringLiteral("taken") ? 292 : flags);
        QCOMPARE(box.statusWhileOpen, QStringLiteral("Corroborando Hash... Por Favor Espere..."));
        QCOMPARE(text(QStringLiteral("lblCorroboroHash")), QString());
        QCOMPARE(text(QStringLiteral("Text1(1)")), QString());
        QCOMPARE(filesInFolder(), before);
        // Zero for every row that stops before hashing, and for nohash, where the component cannot
        // be made.
        QCOMPARE(m_test.hashingObjectsMade, hashingObjects);
        if (!taken.isEmpty()) {
            QCOMPARE(readFile(taken), QByteArray("other"));
            QCOMPARE(readFile(path), content);
        }

        // File number 1 was given back: with the component available the next verification works.
        if (setup == QStringLiteral("nohash")) {
            // With the component back and the path still picked, a second check succeeds, so the
            // failed attempt did not keep file number 1.
            m_test.hashingAvailable = true;
            click(QStringLiteral("Command1(1)"));
            QCOMPARE(m_test.messages.shown.last().text, QStringLiteral("El HASH del archivo es correcto"));
        }
    }

    void verificationCancelKeepsThePath()
    {
        // Three bytes, so the later checks can tell the first pick stayed.
        QVERIFY(writeFile(file(QStringLiteral("a.txt")), "abc"));
        open(QStringLiteral("CorrHas"), QStringLiteral("lblCorroboroHash"));
        pick(file(QStringLiteral("a.txt")));
        // The cancelled dialog leaves the first path and shows no box.
        pick(QString());
        QCOMPARE(text(QStringLiteral("Text1(0)")), file(QStringLiteral("a.txt")));
        QVERIFY(m_test.messages.shown.isEmpty());
    }

    void pickOfAMissingFileGives53()
    {
        // On the verification screen, with nothing picked before.
        open(QStringLiteral("CorrHas"), QStringLiteral("lblCorroboroHash"));
        pick(file(QStringLiteral("escrito a mano.txt")));
        QCOMPARE(onlyBox().text, NotFound53);
        // The missing path is shown even though the box reported it missing, and it is not
        // created.
        QCOMPARE(text(QStringLiteral("Text1(0)")), file(QStringLiteral("escrito a mano.txt")));
        QVERIFY(!QFile::exists(file(QStringLiteral("escrito a mano.txt"))));
    }

    void roundTrip()
    {
        // The whole cycle: generate, verify, change, re-tag, and verify again.
        QVERIFY(writeFile(file(QStringLiteral("viaje.txt")), "first"));
        open(QStringLiteral("cmdMarbeto"), QStringLiteral("lblEspere"));
        pick(file(QStringLiteral("viaje.txt")));
        click(QStringLiteral("Command1(2)"));
        // Generation renamed the only file, so the folder holds just the tagged name.
        const QString tagged = file(filesInFolder().value(0));
        // Leaves the generation screen; flushDeletes lets the menu open the next screen without
        // it.
        click(QStringLiteral("cmdSalir"));
        flushDeletes();

        open(QStringLiteral("CorrHas"), QStringLiteral("lblCorroboroHash"));
        pick(tagged);
        click(QStringLiteral("Command1(1)"));
        QCOMPARE(m_test.messages.shown.last().text, QStringLiteral("El HASH del archivo es correcto"));

        // New content under the old name, so the next check finds a mismatch and, answered Yes,
        // renames it.
        QVERIFY(writeFile(tagged, "second"));
        m_test.messages.answers = { platform::vbYes };
        click(QStringLiteral("Command1(1)"));
        // Text1(1) holds the re-tagged path, while Text1(0) still holds the old one.
        const QString retagged = text(QStringLiteral("Text1(1)"));
        // The new name carries md5sum's digest of the renamed file.
        QCOMPARE(retagged, file(QStringLiteral("viaje_") + md5sum(retagged) + QStringLiteral(".txt")));

        // The old path is gone; checking it again gives 53, and the new name checks out.
        click(QStringLiteral("Command1(1)"));
        // The old path from Text1(0) no longer exists, so the check reports it missing.
        QCOMPARE(m_test.messages.shown.last().text, NotFound53);
        pick(retagged);
        click(QStringLiteral("Command1(1)"));
        QCOMPARE(m_test.messages.shown.last().text, QStringLiteral("El HASH del archivo es correcto"));
        // Renames never copied: one file remains from start to finish.
        QCOMPARE(filesInFolder().size(), 1);
    }

    // Layout: every control where its table puts it, in pixels, and the tab order among them.

    void layout_data()
    {
        // Each row gives the menu button that opens the screen, a control, its parent's name and
        // its geometry relative to that parent, in pixels.
        QTest::addColumn<QString>("menuButton");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        // gen rows are the generation screen, ver the verification screen, con the query screen.
        QTest::newRow("gen Frame1(0)") << "cmdMarbeto"
                                       << "Frame1(0)"
                                       << "frmAgregoHash" << QRect(8, 16, 489, 97);
        QTest::newRow("gen Text1(0)") << "cmdMarbeto"
                                      << "Text1(0)"
                                      << "Frame1(0)" << QRect(16, 24, 337, 25);
        QTest::newRow("gen Command1(0)") << "cmdMarbeto"
                                         << "Command1(0)"
                                         << "Frame1(0)" << QRect(360, 24, 113, 25);
        QTest::newRow("gen Command1(2)") << "cmdMarbeto"
                                         << "Command1(2)"
                                         << "Frame1(0)" << QRect(360, 64, 113, 25);
        QTest::newRow("gen Label1(2)") << "cmdMarbeto"
                                       << "Label1(2)"
                                       << "Frame1(0)" << QRect(16, 68, 265, 17);
        QTest::newRow("gen cmdSalir") << "cmdMarbeto"
                                      << "cmdSalir"
                                      << "frmAgregoHash" << QRect(368, 128, 113, 25);
        QTest::newRow("gen lblEspere") << "cmdMarbeto"
                                       << "lblEspere"
                                       << "frmAgregoHash" << QRect(8, 128, 353, 25);
        QTest::newRow("ver Frame1(0)") << "CorrHas"
                                       << "Frame1(0)"
                                       << "frmCorroboroHash" << QRect(8, 8, 665, 169);
        QTest::newRow("ver Command1(0)") << "CorrHas"
                                         << "Command1(0)"
                                         << "Frame1(0)" << QRect(264, 16, 113, 25);
        QTest::newRow("ver Text1(0)") << "CorrHas"
                                      << "Text1(0)"
                                      << "Frame1(0)" << QRect(8, 48, 649, 25);
        QTest::newRow("ver Command1(1)") << "CorrHas"
                                         << "Command1(1)"
                                         << "Frame1(0)" << QRect(264, 88, 113, 25);
        QTest::newRow("ver Text1(1)") << "CorrHas"
                                      << "Text1(1)"
                                      << "Frame1(0)" << QRect(8, 136, 649, 25);
        QTest::newRow("ver cmdSalir") << "CorrHas"
                                      << "cmdSalir"
                                      << "frmCorroboroHash" << QRect(560, 184, 113, 25);
        QTest::newRow("ver Label1(2)") << "CorrHas"
                                       << "Label1(2)"
                                       << "Frame1(0)" << QRect(16, 96, 265, 17);
        QTest::newRow("ver lbFinal") << "CorrHas"
                                     << "lbFinal"
                                     << "Frame1(0)" << QRect(9, 120, 241, 17);
        QTest::newRow("ver lblCorroboroHash") << "CorrHas"
                                              << "lblCorroboroHash"
                                              << "frmCorroboroHash" << QRect(8, 184, 369, 17);
        // On the query screen the controls sit inside grdDatos, which in turn sits on the window.
        QTest::newRow("con grdDatos") << "ConHasg"
                                      << "grdDatos"
                                      << "frmConsulta" << QRect(8, 8, 369, 121);
        QTest::newRow("con cmdSel") << "ConHasg"
                                    << "cmdSel"
                                    << "grdDatos" << QRect(32, 16, 297, 25);
        QTest::newRow("con txtHash") << "ConHasg"
                                     << "txtHash"
                                     << "grdDatos" << QRect(32, 80, 297, 25);
        QTest::newRow("con lblHash") << "ConHasg"
                                     << "lblHash"
                                     << "grdDatos" << QRect(32, 64, 297, 17);
        QTest::newRow("con cmdSalir") << "ConHasg"
                                      << "cmdSalir"
                                      << "frmConsulta" << QRect(136, 136, 113, 25);
    }
    void layout()
    {
        QFETCH(QString, menuButton);
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        // The empty label name is passed because these checks read no boxes.
        open(menuButton, QString());
        auto *widget = control<QWidget>(m_screen, name);
        QVERIFY(widget);
        // The parent is checked as well, so a control drawn at the right spot in the wrong
        // container still fails.
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(), place);
    }

    // Each row lists, in tab order, the controls that must take focus on that screen.
    void tabOrderAndSettings_data()
    {
        QTest::addColumn<QString>("menuButton");
        QTest::addColumn<QStringList>("order");
        // On generation the path box comes before its button; on verification the button comes
        // first.
        QTest::newRow("generation") << "cmdMarbeto"
                                    << QStringList { "Text1(0)", "Command1(0)", "Command1(2)", "cmdSalir" };
        QTest::newRow("verification")
            << "CorrHas" << QStringList { "Command1(0)", "Text1(0)", "Command1(1)", "Text1(1)", "cmdSalir" };
        QTest::newRow("query") << "ConHasg" << QStringList { "cmdSel", "txtHash", "cmdSalir" };
    }
    void tabOrderAndSettings()
    {
        QFETCH(QString, menuButton);
        QFETCH(QStringList, order);
        open(menuButton, QString());
        QStringList chain;
        // The walk starts at the first listed control and follows the focus chain round.
        QWidget *start = control<QWidget>(m_screen, order.first());
        QWidget *widget = start;
        // Only listed names are kept, so controls between them do not matter; only the relative
        // order does.
        do {
            if (order.contains(widget->objectName()))
                chain << widget->objectName();
            // The walk ends back at the start, or once the chain is longer than the list, which
            // stops a chain that never returns to the start.
            widget = widget->nextInFocusChain();
        } while (widget != start && chain.size() <= order.size());
        QCOMPARE(chain, order);

        // Path boxes that exist on the screen must be read-only; on the query screen neither
        // exists.
        for (const QString &box : { QStringLiteral("Text1(0)"), QStringLiteral("Text1(1)") }) {
            if (auto *edit = control<QLineEdit>(m_screen, box))
                QVERIFY(edit->isReadOnly());
        }
        // Only the query screen has lblHash: disabled, bold, on a light yellow background, with a
        // centred and editable txtHash.
        if (auto *lblHash = control<QLabel>(m_screen, QStringLiteral("lblHash"))) {
            QVERIFY(!lblHash->isEnabled());
            QVERIFY(lblHash->font().bold());
            QCOMPARE(lblHash->palette().color(QPalette::Window), QColor(255, 255, 192));
            auto *txtHash = control<QLineEdit>(m_screen, QStringLiteral("txtHash"));
            QCOMPARE(txtHash->alignment(), Qt::AlignCenter);
            QVERIFY(!txtHash->isReadOnly());
        }
    }

    // The folder picker, which no control starts.

    void folderPickerOnBothScreens()
    {
        // The temporary folder itself, so the browser answers with a real folder.
        const QString chosen = QDir::toNativeSeparators(m_dir->path());
        // Counters of the folder browser are not reset by init(), so this test zeroes its own.
        m_test.folders.released = 0;
        open(QStringLiteral("CorrHas"), QStringLiteral("lblCorroboroHash"));
        auto *verification = qobject_cast<frmCorroboroHash *>(m_screen);
        // The second answer holds an empty text rather than std::nullopt.
        m_test.folders.answers = { chosen, QString() };
        // Called directly, as no button on the screen starts it.
        verification->BuscoCarpeta();
        QCOMPARE(text(QStringLiteral("Text1(1)")), chosen);
        QCOMPARE(m_test.folders.released, 1);
        // With the empty answer the second path box ends empty and the release count stays at 1.
        verification->BuscoCarpeta();
        QCOMPARE(text(QStringLiteral("Text1(1)")), QString());
        QCOMPARE(m_test.folders.released, 1);
        click(QStringLiteral("cmdSalir"));
        flushDeletes();

        // The generation screen has no second path box: the path comes back and no control changes.
        QVERIFY(writeFile(file(QStringLiteral("a.txt")), "a"));
        open(QStringLiteral("cmdMarbeto"), QStringLiteral("lblEspere"));
        pick(file(QStringLiteral("a.txt")));
        auto *generation = qobject_cast<frmAgregoHash *>(m_screen);
        m_test.folders.answers = { chosen };
        // The generation screen returns the folder instead of showing it; the item the browser
        // gave is released, taking the count to 2, and the picked file path is left as it was.
        QCOMPARE(generation->BuscoCarpeta(), chosen);
        QCOMPARE(m_test.folders.released, 2);
        QCOMPARE(text(QStringLiteral("Text1(0)")), file(QStringLiteral("a.txt")));

        // Valido_Caracter takes the key by reference: it returns 0 and leaves 65 in the key.
        qint16 key = 97;
        QCOMPARE(frmAgregoHash::Valido_Caracter(key), qint16(0));
        QCOMPARE(key, qint16(65));
    }

    // The real box that the flags make.

    void messageBoxFlags_data()
    {
        // Each row gives the flags and the icon, buttons and label alignment the built box must
        // have.
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("yesNo");
        QTest::addColumn<bool>("rightAligned");
        QTest::newRow("0") << 0 << int(QMessageBox::NoIcon) << false << false;
        QTest::newRow("16") << 16 << int(QMessageBox::Critical) << false << false;
        QTest::newRow("48") << 48 << int(QMessageBox::Warning) << false << false;
        QTest::newRow("64") << 64 << int(QMessageBox::Information) << false << false;
        // 292 is the only value here that gives Yes and No, with No as both default and escape
        // button.
        QTest::newRow("292") << 292 << int(QMessageBox::Question) << true << false;
        // 524288 gives a right-aligned text with no icon and only OK.
        QTest::newRow("524288") << 524288 << int(QMessageBox::NoIcon) << false << true;
    }
    void messageBoxFlags()
    {
        QFETCH(int, flags);
        QFETCH(int, icon);
        QFETCH(bool, yesNo);
        QFETCH(bool, rightAligned);
        // Builds the box without showing it, so its parts can be read.
        const auto box
            = platform::buildMessageBox(nullptr, QStringLiteral("uno\r\ndos"), flags, QStringLiteral("T"));
        QCOMPARE(box->windowTitle(), QStringLiteral("T"));
        // The box text has "\r\n" turned into "\n".
        QCOMPARE(box->text(), QStringLiteral("uno\ndos"));
        QCOMPARE(int(box->icon()), icon);
        // With Yes and No, No is both default and escape, so Enter and Escape both answer No.
        if (yesNo) {
            QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            QCOMPARE(box->escapeButton(), box->button(QMessageBox::No));
        } else {
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        // qt_msgbox_label is the name QMessageBox gives the label that holds its text.
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QCOMPARE(bool(label->alignment() & Qt::AlignRight), rightAligned);
    }

    void questionAnswersNoToEnterAndEscape_data()
    {
        // One row per key; both must answer the question with No.
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void questionAnswersNoToEnterAndEscape()
    {
        QFETCH(int, key);
        // Presses the key as soon as the box is up, however long that takes.
        QTimer presser;
        // Polls every 20 ms, because the box only exists once MsgBox runs its modal loop below.
        presser.setInterval(20);
        connect(&presser, &QTimer::timeout, [&presser, key] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                // Stopped before the key press, so the key goes to the box once.
                presser.stop();
                QTest::keyClick(box, Qt::Key(key));
            }
        });
        presser.start();
        // The real service, so the actual box and its default and escape buttons decide the
        // answer.
        platform::MessageBoxService real;
        QCOMPARE(real.MsgBox(nullptr, QStringLiteral("Desea cambiarlo?"), 292, QStringLiteral("Atención")),
            int(platform::vbNo));
    }
};

// QTEST_MAIN builds the QApplication the widgets need and runs every private slot in turn; the moc
// include is needed because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
