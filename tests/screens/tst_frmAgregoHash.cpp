/*
 * Drives the hash-generation screen through ScreenTest's fixture m_f. Each slot writes files in
 * the fixture's folder, opens the screen, picks a file through the recorded open-file dialog and
 * clicks Command1(2). It then checks the message boxes kept in test.messages, the status label
 * lblEspere, the path and size controls, and the folder's files. A success is expected to leave
 * only the original bytes under stem, underscore, MD5 digest and extension. Every failure row
 * expects the folder, the picked path and the size line unchanged. Hooks on m_f->test (hashing,
 * services, folders) are set before the click they must affect.
 */
#include "ScreenTest.h"

#include "platform/Contrast.h"

#include <QtTest>

namespace {

// Bytes of every file that picks() writes; after a failed click generationFailures reads the
// picked file back and expects exactly these bytes.
const QByteArray Original("original");

// Writes `name` in the fixture's folder and picks it in the open-file dialog.
ScreenStep picks(const QString &name)
{
    // The name is captured by value because the step runs later, after the data row is fetched. A
    // failing QVERIFY in here only returns from the lambda, so the caller checks
    // QTest::currentTestFailed after its steps.
    return [name](ScreenFixture &f) {
        QVERIFY(writeFile(f.file(name), Original));
        f.pick(f.file(name));
    };
}

} // namespace

// The generation screen, opened from the menu and driven through its buttons.
class TestFrmAgregoHash : public ScreenTest
{
    Q_OBJECT

private:
    // These are the menu entry and status label names that ScreenFixture::open takes; roundTrip in
    // the verification tests reaches this screen with the same pair.
    void openScreen() override { m_f->open(QStringLiteral("cmdMarbeto"), QStringLiteral("lblEspere")); }
    QStringList expectedTabOrder() const override
    {
        // Text1(0) is read-only yet still takes focus in this order, while Label1(2), lblEspere
        // and the frame are left out of it.
        return { "Text1(0)", "Command1(0)", "Command1(2)", "cmdSalir" };
    }

private Q_SLOTS:
    void pickShowsTheFileAndItsSize()
    {
        const QString path = m_f->file(QStringLiteral("informe.pdf"));
        QVERIFY(writeFile(path, QByteArray(1234, 'z')));
        openScreen();
        m_f->pick(path);
        QCOMPARE(m_f->text(QStringLiteral("Text1(0)")), path);
        // Label1(2) reports the 1234 bytes written above, in the screen's own wording.
        auto *sizeLine = control<QLabel>(m_f->screen, QStringLiteral("Label1(2)"));
        QCOMPARE(sizeLine->text(), QStringLiteral("Tamaño del archivo es de: 1234 Bytes"));
        // Pure blue is expected under the default palette; sizeLineIsReadableOnTheTheme covers
        // darker windows.
        QCOMPARE(sizeLine->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        // The label's rectangle must lie wholly inside its parent, so the size text is not cut off
        // by the frame's edge.
        QVERIFY(QRect(QPoint(), sizeLine->parentWidget()->size()).contains(sizeLine->geometry()));
        // value(0) gives a default request when none was recorded, so a missing dialog fails the
        // comparisons below rather than crashing.
        const auto request = m_f->test.dialogs.requests.value(0);
        QCOMPARE(
            request.dialogTitle, QStringLiteral("Seleccione el archivo al que le desea generar el HASH"));
        QCOMPARE(request.filter, QStringLiteral("Todos los tipos de arhivos"));
    }

    // The size line keeps its pure blue where it reads well; on a dark theme's window a lighter blue
    // that reaches 4.5:1 stands in.
    void sizeLineIsReadableOnTheTheme_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<bool>("pureBlue");
        QTest::newRow("light") << QColor(0xef, 0xef, 0xef) << true;
        QTest::newRow("white") << QColor(Qt::white) << true;
        // Both dark rows have a lightness far below 128: 0x35 gives 53 and 0x12 gives 18. The body
        // below therefore pairs them with white text.
        QTest::newRow("dark") << QColor(0x35, 0x35, 0x35) << false;
        QTest::newRow("near black") << QColor(0x12, 0x12, 0x12) << false;
        QTest::newRow("blue-grey dark") << QColor(0x2a, 0x2e, 0x32) << false;
    }
    void sizeLineIsReadableOnTheTheme()
    {
        QFETCH(QColor, window);
        QFETCH(bool, pureBlue);
        const QPalette before = QApplication::palette();
        QPalette theme = before;
        theme.setColor(QPalette::Window, window);
        // Text colour follows the window's lightness, as a real theme would: 0xef gives lightness
        // 239 and black text, 0x35 gives 53 and white.
        theme.setColor(QPalette::WindowText, window.lightness() < 128 ? Qt::white : Qt::black);
        QApplication::setPalette(theme);
        // The guard puts the original palette back when the slot returns, even after a failed
        // check, so later slots start from the default theme.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });

        const QString path = m_f->file(QStringLiteral("informe.pdf"));
        QVERIFY(writeFile(path, QByteArray(10, 'z')));
        openScreen();
        m_f->pick(path);
        auto *sizeLine = control<QLabel>(m_f->screen, QStringLiteral("Label1(2)"));
        const QColor ground = sizeLine->palette().color(QPalette::Window);
        // The label must draw on the theme's window colour itself; a contrast measured against any
        // other ground would prove nothing.
        QCOMPARE(ground, window);
        const QColor text = sizeLine->palette().color(QPalette::WindowText);
        // 4.5:1 is the WCAG minimum for normal-size text, and every row must reach it whichever
        // blue is used.
        const double contrast = platform::contrastRatio(text, ground);
        QVERIFY2(contrast >= 4.5,
            qPrintable(QStringLiteral("%1 on %2: %3:1").arg(text.name(), ground.name()).arg(contrast)));
        if (pureBlue) {
            QCOMPARE(text, QColor(0, 0, 255));
        } else {
            // Still blue: blue stands above red and green, which stay alike.
            QVERIFY2(text.blue() == 255 && text.red() == text.green() && text.red() < 230,
                qPrintable(text.name()));
        }
    }

    void generationTagsTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stemOfNewName");
        QTest::addColumn<QString>("extension");
        // The columns give the expected new name in pieces. The stem ends in an underscore, the
        // digest is inserted at run time, and everything from the first dot onward is kept.
        QTest::newRow("informe.pdf") << "informe.pdf"
                                     << "informe_"
                                     << ".pdf";
        // A stem that already ends in _ gets no second one: informe_.pdf becomes informe_ plus the
        // digest plus .pdf.
        QTest::newRow("stem ends with _") << "informe_.pdf"
                                          << "informe_"
                                          << ".pdf";
        // The split is at the first dot, so año 2026.final.pdf keeps .final.pdf and only año 2026
        // is the stem.
        QTest::newRow("several dots") << "año 2026.final.pdf"
                                      << "año 2026_"
                                      << ".final.pdf";
        // With the dot first the stem is empty, and the new name starts with the underscore.
        QTest::newRow("leading dot") << ".perfil"
                                     << "_"
                                     << ".perfil";
    }
    void generationTagsTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, stemOfNewName);
        QFETCH(QString, extension);
        const QByteArray content(1234, 'z');
        QVERIFY(writeFile(m_f->file(name), content));
        // The digest is taken from the same bytes before the screen runs, so the expected name
        // does not depend on the screen's own hashing.
        const QString digest = md5sumOf(m_f->file(name));

        openScreen();
        QCOMPARE(m_f->text(QStringLiteral("lblEspere")), QString());
        m_f->pick(m_f->file(name));
        bool numberOneHeldDuringDigest = false;
        // When the onMake hook fires during the click, it records whether file number 1 is held
        // open by platform::FileServices::process().
        m_f->test.hashing.onMake
            = [&] { numberOneHeldDuringDigest = platform::FileServices::process().isOpen(1); };
        m_f->click(QStringLiteral("Command1(2)"));
        QVERIFY(numberOneHeldDuringDigest);
        // Together with the flag above, this pins the file numbers: number 1 is held while the
        // digest is made, and 2 is the last number opened.
        QCOMPARE(platform::FileServices::process().lastOpenedNumber(), 2);
        const QString newName = stemOfNewName + digest + extension;
        // Only the new name is left in the folder, holding the original bytes, so the old name is
        // gone.
        QCOMPARE(m_f->filesInFolder(), QStringList { newName });
        QCOMPARE(readFile(m_f->file(newName)), content);
        const ShownBox box = m_f->onlyBox();
        QCOMPARE(
            box.text, QStringLiteral("Hash generado exitosamente\r\nNombre del archivo generado:") + newName);
        QCOMPARE(box.flags, 64);
        QCOMPARE(box.title, QStringLiteral("Generación de Hash Correcta"));
        // statusWhileOpen is the status seen while the box was up, and it differs from the
        // finished text the label keeps afterwards.
        QCOMPARE(box.statusWhileOpen, QStringLiteral("Generando Hash. Por favor espere..."));
        QCOMPARE(m_f->text(QStringLiteral("lblEspere")), QStringLiteral("Generación de Hash finalizada"));
        // Both the path and the size line are emptied on success, which is why the second click
        // below finds nothing picked.
        QCOMPARE(m_f->text(QStringLiteral("Text1(0)")), QString());
        QCOMPARE(m_f->text(QStringLiteral("Label1(2)")), QString());

        // A second "Generar Hash " finds nothing picked.
        m_f->click(QStringLiteral("Command1(2)"));
        // value(1) is the second box; the first is the success box checked above.
        QCOMPARE(m_f->test.messages.shown.value(1).title, QStringLiteral("Faltan Datos"));
    }

    // Each row picks (or not) and then spoils what the click will find.
    void generationFailures_data()
    {
        QTest::addColumn<ScreenStep>("pick");
        QTest::addColumn<ScreenStep>("sabotage");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        // A single no-op step serves both as "no pick" and as "no sabotage".
        const ScreenStep nothing = [](ScreenFixture &) {};
        // f.picked is the path last picked; removing it leaves Text1(0) naming a file that no
        // longer exists.
        const ScreenStep deletePicked = [](ScreenFixture &f) { QVERIFY(QFile::remove(f.picked)); };
        // This puts a directory at the same path, so the path still exists but is not a regular
        // file.
        const ScreenStep folderInItsPlace = [](ScreenFixture &f) {
            QVERIFY(QFile::remove(f.picked));
            QVERIFY(QDir().mkdir(f.picked));
        };
        // Another file is written under the exact name generation will aim for (informe_, the
        // picked file's digest, .pdf), so the target is already taken.
        const ScreenStep takeTheNewName = [](ScreenFixture &f) {
            const QString other = QStringLiteral("informe_") + md5sumOf(f.picked) + QStringLiteral(".pdf");
            QVERIFY(writeFile(f.file(other), "somebody else's"));
        };
        const ScreenStep hashingUnavailable = [](ScreenFixture &f) { f.test.hashing.available = false; };
        // This is the lblEspere text expected after every failure that follows a pick.
        const QString failed = QStringLiteral("Error en la Generación del HASH");
        // With nothing picked, the status label stays empty and the box uses 64 instead of the 48
        // of the other rows.
        QTest::newRow("nothing picked")
            << nothing << nothing << "Debe Seleccionar un archivo para la Generación del HASH" << 64
            << "Faltan Datos"
            << "";
        // A name without a dot has no extension to keep, and the folder must be left as it was.
        QTest::newRow("no extension")
            << picks(QStringLiteral("LEEME")) << nothing
            << "El archivo seleccionado no tiene ninguna extención válida" << 48 << "ERROR" << failed;
        QTest::newRow("deleted after the pick")
            << picks(QStringLiteral("informe.pdf")) << deletePicked << NotFound53 << 48 << "ERROR" << failed;
        QTest::newRow("replaced by a folder")
            << picks(QStringLiteral("informe.pdf")) << folderInItsPlace
            << "Error de acceso a la ruta o el archivo: no es un archivo común "
               "(carpeta, tubería, socket o dispositivo)"
            << 48 << "ERROR" << failed;
        QTest::newRow("new name taken") << picks(QStringLiteral("informe.pdf")) << takeTheNewName
                                        << "El archivo ya existe" << 48 << "ERROR" << failed;
        // 230 x's plus .txt is 234 characters and can be written. The new name adds an underscore
        // and 32 digest characters, giving 267, which is past the usual 255-character limit for
        // one name.
        QTest::newRow("new name too long")
            << picks(QString(230, u'x') + QStringLiteral(".txt")) << nothing
            << "Nombre o número de archivo incorrecto" << 48 << "ERROR" << failed;
        QTest::newRow("hashing unavailable")
            << picks(QStringLiteral("informe.pdf")) << hashingUnavailable
            << "No se puede crear el componente de hash" << 48 << "ERROR" << failed;
    }
    void generationFailures()
    {
        QFETCH(ScreenStep, pick);
        QFETCH(ScreenStep, sabotage);
        QFETCH(QString, message);
        QFETCH(int, flags);
        QFETCH(QString, title);
        QFETCH(QString, status);
        openScreen();
        pick(*m_f);
        // The size line is read before the sabotage, so the failed click must leave it exactly as
        // the pick set it.
        const QString sizeLine = m_f->text(QStringLiteral("Label1(2)"));
        sabotage(*m_f);
        // A QVERIFY failing inside a step only leaves the lambda, so the failure is caught here
        // before the click runs.
        if (QTest::currentTestFailed())
            return;
        // The snapshot is taken after the sabotage, so any change found later can only come from
        // the click.
        const auto before = m_f->folderContents();

        m_f->click(QStringLiteral("Command1(2)"));
        const ShownBox box = m_f->onlyBox();
        QCOMPARE(box.text, message);
        QCOMPARE(box.flags, flags);
        QCOMPARE(box.title, title);
        QCOMPARE(m_f->text(QStringLiteral("lblEspere")), status);
        QCOMPARE(m_f->folderContents(), before);
        // After any failure the picked path stays in Text1(0), unlike a success, which clears it.
        QCOMPARE(m_f->text(QStringLiteral("Text1(0)")), m_f->picked);
        QCOMPARE(m_f->text(QStringLiteral("Label1(2)")), sizeLine);
        // The content is checked only where a regular file is still at the path; two rows remove
        // it or put a folder there.
        if (QFileInfo(m_f->picked).isFile())
            QCOMPARE(readFile(m_f->picked), Original);
    }

    void generationCancelKeepsEverything()
    {
        QVERIFY(writeFile(m_f->file(QStringLiteral("a.txt")), "abc"));
        openScreen();
        m_f->pick(m_f->file(QStringLiteral("a.txt")));
        // An empty answer is the dialog's cancel. It must keep the previous path and its 3-byte
        // size line, and show no box.
        m_f->pick(QString());
        QCOMPARE(m_f->text(QStringLiteral("Text1(0)")), m_f->file(QStringLiteral("a.txt")));
        QCOMPARE(m_f->text(QStringLiteral("Label1(2)")), QStringLiteral("Tamaño del archivo es de: 3 Bytes"));
        QVERIFY(m_f->test.messages.shown.isEmpty());
    }

    void generationPickOfAMissingFile()
    {
        QVERIFY(writeFile(m_f->file(QStringLiteral("a.txt")), "abc"));
        openScreen();
        m_f->pick(m_f->file(QStringLiteral("a.txt")));
        // The dialog answers with a path that was never written. The box and status change, but
        // the size line still reports a.txt.
        m_f->pick(m_f->file(QStringLiteral("escrito a mano.txt")));
        const ShownBox box = m_f->onlyBox();
        QCOMPARE(box.text, NotFound53);
        QCOMPARE(box.title, QStringLiteral("ERROR"));
        QCOMPARE(m_f->text(QStringLiteral("Text1(0)")), m_f->file(QStringLiteral("escrito a mano.txt")));
        QCOMPARE(m_f->text(QStringLiteral("Label1(2)")), QStringLiteral("Tamaño del archivo es de: 3 Bytes"));
        QCOMPARE(m_f->text(QStringLiteral("lblEspere")), QStringLiteral("Error en la Generación del HASH"));
        // The failed pick must not create the file it could not find.
        QVERIFY(!QFile::exists(m_f->file(QStringLiteral("escrito a mano.txt"))));
    }

    void generationIgnoresASecondClickWhileTagging()
    {
        QVERIFY(writeFile(m_f->file(QStringLiteral("doble.txt")), "twice"));
        openScreen();
        m_f->pick(m_f->file(QStringLiteral("doble.txt")));
        auto *generate = control<QPushButton>(m_f->screen, QStringLiteral("Command1(2)"));
        // Queued now, delivered while the read runs and the button is disabled.
        QMetaObject::invokeMethod(generate, &QPushButton::click, Qt::QueuedConnection);
        // The direct click starts the generation, and the queued one arrives while it runs and
        // must be ignored.
        QTest::mouseClick(generate, Qt::LeftButton);
        m_f->waitForRead();
        // One box and one file show that the second click neither started another generation nor
        // reported an error.
        QCOMPARE(m_f->test.messages.shown.size(), 1);
        QCOMPARE(m_f->test.messages.shown.value(0).title, QStringLiteral("Generación de Hash Correcta"));
        QCOMPARE(m_f->filesInFolder().size(), 1);
    }

    // A file past 2 GiB: its size is shown whole, and it is read to its last byte and tagged. The
    // hashing object only counts, so the digest in the name is that of no bytes: the size is what is
    // tested here, the digest everywhere else.
    void generationOfAFileOver2GiB()
    {
        // 2 << 30 is 2147483648, so the size is 2147483649, one byte past the signed 32-bit range.
        const qint64 size = (qint64(2) << 30) + 1;
        const QString path = m_f->file(QStringLiteral("grande.bin"));
        {
            // resize makes the new file that long without writing the bytes one by one. The inner
            // block closes the file before the screen reads it.
            QFile sparse(path);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.resize(size));
        }
        qint64 counted = 0;
        // Each hashing object the screen creates adds the bytes it is fed to counted instead of
        // digesting them.
        m_f->test.services.createHashedData
            = [&counted] { return std::make_unique<CountingHashedData>(counted); };
        openScreen();
        m_f->pick(path);
        QCOMPARE(m_f->text(QStringLiteral("Label1(2)")),
            QStringLiteral("Tamaño del archivo es de: 2147483649 Bytes"));
        m_f->click(QStringLiteral("Command1(2)"));
        QCOMPARE(m_f->onlyBox().flags, 64);
        // counted equal to size shows every byte was read, including the one past 2 GiB.
        QCOMPARE(counted, size);
        QCOMPARE(m_f->filesInFolder(),
            QStringList { QStringLiteral("grande_") + QString::fromLatin1(md5Upper(QByteArray()))
                + QStringLiteral(".bin") });
    }

    // The folder picker, which no control starts: this screen has no second path box, so the path
    // comes back and no control changes.
    void folderPickerGivesThePathBack()
    {
        // The fixture's folder, in native separators, is what the folder dialog is told to answer
        // with.
        const QString chosen = QDir::toNativeSeparators(m_f->dir.path());
        QVERIFY(writeFile(m_f->file(QStringLiteral("a.txt")), "a"));
        openScreen();
        m_f->pick(m_f->file(QStringLiteral("a.txt")));
        m_f->test.folders.answers = { chosen };
        // BuscoCarpeta is reached through TestScreens because no control calls it, and it must
        // return the chosen folder unchanged.
        QCOMPARE(TestScreens::BuscoCarpeta(*qobject_cast<frmAgregoHash *>(m_f->screen)), chosen);
        QCOMPARE(m_f->test.folders.released, 1);
        // The path box still shows the picked file, so choosing a folder changes no control.
        QCOMPARE(m_f->text(QStringLiteral("Text1(0)")), m_f->file(QStringLiteral("a.txt")));
    }

    void keyFilter()
    {
        qint16 key = 97;
        // Valido_Caracter takes the key by reference. Lower-case a (97) comes back as upper-case A
        // (65), and the function returns 0.
        QCOMPARE(frmAgregoHash::Valido_Caracter(key), qint16(0));
        QCOMPARE(key, qint16(65));
    }

    // Every control where its table puts it; ScreenTest::layout() checks each row.

    void layout_data()
    {
        // addLayoutColumns adds the name, parent and rectangle columns that every row below fills
        // in that order.
        addLayoutColumns();
        QTest::newRow("gen Frame1(0)") << "Frame1(0)"
                                       << "frmAgregoHash" << QRect(8, 16, 489, 97);
        QTest::newRow("gen Text1(0)") << "Text1(0)"
                                      << "Frame1(0)" << QRect(16, 24, 337, 25);
        QTest::newRow("gen Command1(0)") << "Command1(0)"
                                         << "Frame1(0)" << QRect(360, 24, 113, 25);
        QTest::newRow("gen Command1(2)") << "Command1(2)"
                                         << "Frame1(0)" << QRect(360, 64, 113, 25);
        // Label1(2) is 265 wide; pickShowsTheFileAndItsSize also checks that its text stays inside
        // the frame.
        QTest::newRow("gen Label1(2)") << "Label1(2)"
                                       << "Frame1(0)" << QRect(16, 68, 265, 17);
        QTest::newRow("gen cmdSalir") << "cmdSalir"
                                      << "frmAgregoHash" << QRect(368, 128, 113, 25);
        QTest::newRow("gen lblEspere") << "lblEspere"
                                       << "frmAgregoHash" << QRect(8, 128, 353, 25);
    }
    void pathBoxIsReadOnly()
    {
        openScreen();
        auto *edit = control<QLineEdit>(m_f->screen, QStringLiteral("Text1(0)"));
        QVERIFY(edit);
        // Text1(0) only shows the picked path; typing into it must be blocked.
        QVERIFY(edit->isReadOnly());
    }
};

// QTEST_MAIN supplies main. The moc output is included below because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestFrmAgregoHash)
#include "tst_frmAgregoHash.moc"
