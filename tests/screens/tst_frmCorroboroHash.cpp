/*
 * Drives the hash-verification screen, opened from the CorrHas menu entry. A file picked into
 * Text1(0) is checked by Command1(1), which compares the digest in its name with the digest of its
 * content. A match shows one box and leaves the folder alone. A mismatch asks a question, and the
 * answer queued in test.messages.answers either renames the file to its new digest and shows that
 * path in Text1(1), or keeps the name. Failure rows expect the folder unchanged, the status label
 * and Text1(1) empty, and a given count of hashing objects made.
 */
#include "ScreenTest.h"

#include "naming/TaggedName.h"

#include <QtTest>

namespace {

// These texts are compared in several slots: the success box, and the status shown while a box is
// up.
const QString Correct = QStringLiteral("El HASH del archivo es correcto");
const QString Checking = QStringLiteral("Corroborando Hash... Por Favor Espere...");
// picks() writes Checked, and CheckedDigest is its upper-case digest, so taggedName(CheckedDigest)
// names a file whose tag matches its content.
const QByteArray Checked("checked");
const QString CheckedDigest = QString::fromLatin1(md5Upper(Checked));

QString taggedName(const QString &digest)
{
    // Builds doc_ plus the given digest plus .txt; any case or wrong digest passed in is kept as
    // is.
    return QStringLiteral("doc_") + digest + QStringLiteral(".txt");
}

void openVerification(ScreenFixture &f)
{
    // Shared by openScreen and by data-row steps such as "nothing picked", which cannot reach the
    // class's own method.
    f.open(QStringLiteral("CorrHas"), QStringLiteral("lblCorroboroHash"));
}

// Writes `name` holding Checked, opens the screen and picks the file.
ScreenStep picks(const QString &name)
{
    // Unlike the generation tests' picks, this step also opens the screen, so a row's whole setup
    // is one step.
    return [name](ScreenFixture &f) {
        QVERIFY(writeFile(f.file(name), Checked));
        openVerification(f);
        f.pick(f.file(name));
    };
}

} // namespace

// The verification screen, opened from the menu and driven through its buttons.
class TestFrmCorroboroHash : public ScreenTest
{
    Q_OBJECT

private:
    void openScreen() override { openVerification(*m_f); }
    QStringList expectedTabOrder() const override
    {
        // Each button is followed by its path box in focus order: pick, picked path, verify,
        // re-tagged path, then exit.
        return { "Command1(0)", "Text1(0)", "Command1(1)", "Text1(1)", "cmdSalir" };
    }

private Q_SLOTS:
    void verificationOfAnUnchangedFile()
    {
        QVERIFY(writeFile(m_f->file(QStringLiteral("informe.pdf")), "v1"));
        // The name is tagged by hand with the digest of its own content, so verification must find
        // the two equal.
        const QString tagged = m_f->file(QStringLiteral("informe_")
            + md5sumOf(m_f->file(QStringLiteral("informe.pdf"))) + QStringLiteral(".pdf"));
        QVERIFY(QFile::rename(m_f->file(QStringLiteral("informe.pdf")), tagged));

        openScreen();
        m_f->pick(tagged);
        // value(0) is the open-file request made by the pick above.
        QCOMPARE(m_f->test.dialogs.requests.value(0).dialogTitle,
            QStringLiteral("Seleccione el archivo al que le desea corroborar el HASH"));
        m_f->click(QStringLiteral("Command1(1)"));
        const ShownBox box = m_f->onlyBox();
        QCOMPARE(box.text, Correct);
        QCOMPARE(box.flags, 524288);
        QCOMPARE(box.title, QStringLiteral("Corroboración de HASH"));
        QCOMPARE(box.statusWhileOpen, Checking);
        QCOMPARE(m_f->text(QStringLiteral("lblCorroboroHash")), QString());
        QCOMPARE(m_f->text(QStringLiteral("Text1(1)")), QString());
        // A correct file keeps its tagged name.
        QVERIFY(QFile::exists(tagged));
    }

    // The question when the content no longer matches the name, and what each answer leads to.
    void verificationOfAChangedFile_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("retags");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("outcomeFlags");
        QTest::addColumn<QString>("outcomeTitle");
        QTest::newRow("Yes re-tags") << int(platform::vbYes) << true
                                     << "El archivo se modificó satisfactoriamente" << 0
                                     << "Corroboración de HASH";
        QTest::newRow("No keeps the name")
            << int(platform::vbNo) << false << "El archivo mantendrá el código Hash inválido" << 48
            << "HASH inválido";
    }
    void verificationOfAChangedFile()
    {
        QFETCH(int, answer);
        QFETCH(bool, retags);
        QFETCH(QString, outcome);
        QFETCH(int, outcomeFlags);
        QFETCH(QString, outcomeTitle);
        const QString oldDigest = QString::fromLatin1(md5Upper("old content"));
        // The name carries the digest of "old content" while the file holds "new content", so the
        // check must find a mismatch.
        const QString tagged = m_f->file(QStringLiteral("informe_") + oldDigest + QStringLiteral(".pdf"));
        QVERIFY(writeFile(tagged, "new content"));
        const QString newDigest = md5sumOf(tagged);
        // retagged is where a Yes answer should move the file.
        const QString retagged = m_f->file(QStringLiteral("informe_") + newDigest + QStringLiteral(".pdf"));

        openScreen();
        m_f->pick(tagged);
        // The question box takes this answer, Yes or No, from the data row.
        m_f->test.messages.answers = { answer };
        m_f->click(QStringLiteral("Command1(1)"));

        QCOMPARE(m_f->test.messages.shown.size(), 2);
        const ShownBox question = m_f->test.messages.shown.value(0);
        // The question shows the content's digest first and the name's digest second, with each
        // line ended by CR LF.
        QCOMPARE(question.text,
            QStringLiteral("El HASH obtenido del archivo solicitado no es valido\r\n(HASH del archivo: ")
                + newDigest + QStringLiteral("\r\nHASH obtenido tras la verificación: ") + oldDigest
                + QStringLiteral(")\r\n\r\nDesea cambiarlo?"));
        QCOMPARE(question.flags, 292);
        QCOMPARE(question.title, QStringLiteral("Atención"));
        QCOMPARE(question.statusWhileOpen, Checking);
        const ShownBox shownOutcome = m_f->test.messages.shown.value(1);
        // Both boxes are shown while the checking status is up, and the label is emptied only
        // after them.
        QCOMPARE(shownOutcome.statusWhileOpen, Checking);
        QCOMPARE(shownOutcome.text, outcome);
        QCOMPARE(shownOutcome.flags, outcomeFlags);
        QCOMPARE(shownOutcome.title, outcomeTitle);
        // Text1(0) keeps the old path even after a re-tag; only Text1(1) shows the new one.
        QCOMPARE(m_f->text(QStringLiteral("Text1(0)")), tagged);
        QCOMPARE(m_f->text(QStringLiteral("lblCorroboroHash")), QString());
        QCOMPARE(m_f->text(QStringLiteral("Text1(1)")), retags ? retagged : QString());
        // naming::fileNameOf takes the name part of the path. The folder must hold exactly one
        // file with the new content: the new name after Yes, the old one after No.
        const QString nameAfter = naming::fileNameOf(retags ? retagged : tagged);
        QCOMPARE(m_f->filesInFolder(), QStringList { nameAfter });
        QCOMPARE(readFile(m_f->file(nameAfter)), QByteArray("new content"));
    }

    // Each row prepares everything up to the click on "Corroborar Hash".
    void verificationFailures_data()
    {
        QTest::addColumn<ScreenStep>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("firstFlags");
        QTest::addColumn<int>("hashingObjects");
        // The same text is expected for a name without an extension and for nothing picked.
        const QString invalidCall = QStringLiteral("Llamada a procedimiento o argumento no válidos");
        // This is the right digest in lower case, which the screen treats as different, as the
        // last row shows.
        const QString lowerCaseName = taggedName(CheckedDigest.toLower());
        // Picks a correctly tagged file and then deletes it, so the click finds nothing at the
        // path.
        const ScreenStep pickedThenGone = [](ScreenFixture &f) {
            picks(taggedName(CheckedDigest))(f);
            QVERIFY(QFile::remove(f.picked));
        };
        // The question comes first; Yes then finds the right name taken.
        const ScreenStep rightNameTaken = [lowerCaseName](ScreenFixture &f) {
            // The upper-case name is taken by other content before the lower-case file is picked,
            // so the rename that Yes asks for collides.
            QVERIFY(writeFile(f.file(taggedName(CheckedDigest)), "other"));
            f.test.messages.answers = { platform::vbYes };
            picks(lowerCaseName)(f);
        };
        const ScreenStep hashingUnavailable = [](ScreenFixture &f) {
            // The flag is set before the pick step, so it already holds when the click comes.
            f.test.hashing.available = false;
            picks(taggedName(CheckedDigest))(f);
        };
        // hashingObjects stays 0 on rows that fail before digesting. It is 1 where the content was
        // hashed and the question was asked.
        QTest::newRow("not a tagged name") << picks(QStringLiteral("informe.pdf"))
                                           << "El Archivo seleccionado no corresponde con el formato de un "
                                              "archivo con HASH de Intercambio"
                                           << "ERROR" << 16 << 0;
        QTest::newRow("no extension") << picks(QStringLiteral("LEEME")) << invalidCall << "ERROR" << 48 << 0;
        QTest::newRow("nothing picked") << ScreenStep(openVerification) << invalidCall << "ERROR" << 48 << 0;
        QTest::newRow("file gone") << pickedThenGone << NotFound53 << "ERROR" << 48 << 0;
        QTest::newRow("re-tag to a taken name") << rightNameTaken << "El archivo ya existe"
                                                << "ERROR" << 292 << 1;
        QTest::newRow("hashing unavailable")
            << hashingUnavailable << "No se puede crear el componente de hash"
            << "ERROR" << 48 << 0;
        // With no answer queued, the question still comes first and the last box is the
        // keep-the-name outcome.
        QTest::newRow("digest in lower case differs")
            << picks(lowerCaseName) << "El archivo mantendrá el código Hash inválido"
            << "HASH inválido" << 292 << 1;
    }
    void verificationFailures()
    {
        QFETCH(ScreenStep, setup);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(int, firstFlags);
        QFETCH(int, hashingObjects);
        setup(*m_f);
        // setup may open and pick on its own, and a QVERIFY failing inside it only leaves the
        // lambda, so the check is made here.
        if (QTest::currentTestFailed())
            return;
        const auto before = m_f->folderContents();
        m_f->click(QStringLiteral("Command1(1)"));

        // The last box is checked because rows that reach the question show two.
        const ShownBox box = m_f->test.messages.shown.value(m_f->test.messages.shown.size() - 1);
        QCOMPARE(box.text, message);
        QCOMPARE(box.title, title);
        // firstFlags belongs to the first box: the question on rows that reach it, otherwise the
        // error box itself.
        QCOMPARE(m_f->test.messages.shown.value(0).flags, firstFlags);
        QCOMPARE(box.statusWhileOpen, Checking);
        QCOMPARE(m_f->text(QStringLiteral("lblCorroboroHash")), QString());
        QCOMPARE(m_f->text(QStringLiteral("Text1(1)")), QString());
        QCOMPARE(m_f->folderContents(), before);
        QCOMPARE(m_f->test.hashing.objectsMade, hashingObjects);
    }

    // File number 1 was given back after the failure: with the component available again the next
    // verification works.
    void verificationWorksOnceHashingIsBack()
    {
        m_f->test.hashing.available = false;
        picks(taggedName(CheckedDigest))(*m_f);
        m_f->click(QStringLiteral("Command1(1)"));
        QCOMPARE(m_f->onlyBox().text, QStringLiteral("No se puede crear el componente de hash"));
        m_f->test.hashing.available = true;
        // No pick in between; the click reuses the path still in Text1(0).
        m_f->click(QStringLiteral("Command1(1)"));
        QCOMPARE(m_f->test.messages.shown.last().text, Correct);
    }

    void verificationCancelKeepsThePath()
    {
        QVERIFY(writeFile(m_f->file(QStringLiteral("a.txt")), "abc"));
        openScreen();
        m_f->pick(m_f->file(QStringLiteral("a.txt")));
        // A cancelled pick keeps the earlier path and shows no box.
        m_f->pick(QString());
        QCOMPARE(m_f->text(QStringLiteral("Text1(0)")), m_f->file(QStringLiteral("a.txt")));
        QVERIFY(m_f->test.messages.shown.isEmpty());
    }

    void pickOfAMissingFileGives53()
    {
        openScreen();
        m_f->pick(m_f->file(QStringLiteral("escrito a mano.txt")));
        QCOMPARE(m_f->onlyBox().text, NotFound53);
        QCOMPARE(m_f->text(QStringLiteral("Text1(0)")), m_f->file(QStringLiteral("escrito a mano.txt")));
        // The failed pick must not create the file it could not find.
        QVERIFY(!QFile::exists(m_f->file(QStringLiteral("escrito a mano.txt"))));
    }

    // A file tagged on the generation screen, checked, changed, re-tagged and checked again.
    void roundTrip()
    {
        QVERIFY(writeFile(m_f->file(QStringLiteral("viaje.txt")), "first"));
        // The generation screen is opened with its own menu entry and status label, not through
        // openScreen.
        m_f->open(QStringLiteral("cmdMarbeto"), QStringLiteral("lblEspere"));
        m_f->pick(m_f->file(QStringLiteral("viaje.txt")));
        m_f->click(QStringLiteral("Command1(2)"));
        // The generated file is the only one in the folder, so its name is read from there.
        const QString tagged = m_f->file(m_f->filesInFolder().value(0));
        m_f->click(QStringLiteral("cmdSalir"));
        flushDeletes();

        openScreen();
        m_f->pick(tagged);
        m_f->click(QStringLiteral("Command1(1)"));
        QCOMPARE(m_f->test.messages.shown.last().text, Correct);

        // Changing the content makes the digest in the name stale for the next check.
        QVERIFY(writeFile(tagged, "second"));
        m_f->test.messages.answers = { platform::vbYes };
        m_f->click(QStringLiteral("Command1(1)"));
        // After Yes, Text1(1) holds the path the file was renamed to.
        const QString retagged = m_f->text(QStringLiteral("Text1(1)"));
        QCOMPARE(retagged, m_f->file(QStringLiteral("viaje_") + md5sumOf(retagged) + QStringLiteral(".txt")));

        // The old path is gone; checking it again gives 53, and the new name checks out.
        m_f->click(QStringLiteral("Command1(1)"));
        QCOMPARE(m_f->test.messages.shown.last().text, NotFound53);
        // The re-tagged path must be picked by hand, since Text1(0) still holds the old one.
        m_f->pick(retagged);
        m_f->click(QStringLiteral("Command1(1)"));
        QCOMPARE(m_f->test.messages.shown.last().text, Correct);
        // After every step a single file remains: the re-tagged one.
        QCOMPARE(m_f->filesInFolder().size(), 1);
    }

    // The folder picker, which no control starts, shows the chosen folder in the second path box; a
    // cancel empties it.
    void folderPickerFillsTheSecondPathBox()
    {
        const QString chosen = QDir::toNativeSeparators(m_f->dir.path());
        openScreen();
        auto *verification = qobject_cast<frmCorroboroHash *>(m_f->screen);
        // There are two answers: a folder for the first call, and std::nullopt as a cancel for the
        // second.
        m_f->test.folders.answers = { chosen, std::nullopt };
        TestScreens::BuscoCarpeta(*verification);
        QCOMPARE(m_f->text(QStringLiteral("Text1(1)")), chosen);
        QCOMPARE(m_f->test.folders.released, 1);
        TestScreens::BuscoCarpeta(*verification);
        QCOMPARE(m_f->text(QStringLiteral("Text1(1)")), QString());
        // released stays 1 after the cancel, so a cancelled folder dialog adds no release.
        QCOMPARE(m_f->test.folders.released, 1);
    }

    // Every control where its table puts it; ScreenTest::layout() checks each row.

    void layout_data()
    {
        addLayoutColumns();
        QTest::newRow("ver Frame1(0)") << "Frame1(0)"
                                       << "frmCorroboroHash" << QRect(8, 8, 665, 169);
        QTest::newRow("ver Command1(0)") << "Command1(0)"
                                         << "Frame1(0)" << QRect(264, 16, 113, 25);
        QTest::newRow("ver Text1(0)") << "Text1(0)"
                                      << "Frame1(0)" << QRect(8, 48, 649, 25);
        QTest::newRow("ver Command1(1)") << "Command1(1)"
                                         << "Frame1(0)" << QRect(264, 88, 113, 25);
        QTest::newRow("ver Text1(1)") << "Text1(1)"
                                      << "Frame1(0)" << QRect(8, 136, 649, 25);
        QTest::newRow("ver cmdSalir") << "cmdSalir"
                                      << "frmCorroboroHash" << QRect(560, 184, 113, 25);
        QTest::newRow("ver Label1(2)") << "Label1(2)"
                                       << "Frame1(0)" << QRect(16, 96, 265, 17);
        // lbFinal at y 120 sits between Command1(1) at 88 and Text1(1) at 136.
        QTest::newRow("ver lbFinal") << "lbFinal"
                                     << "Frame1(0)" << QRect(9, 120, 241, 17);
        QTest::newRow("ver lblCorroboroHash") << "lblCorroboroHash"
                                              << "frmCorroboroHash" << QRect(8, 184, 369, 17);
    }
    void pathBoxesAreReadOnly_data()
    {
        QTest::addColumn<QString>("name");
        // Both path boxes show only paths the screen sets, and neither may be typed into.
        QTest::newRow("picked file") << "Text1(0)";
        QTest::newRow("re-tagged file") << "Text1(1)";
    }
    void pathBoxesAreReadOnly()
    {
        QFETCH(QString, name);
        openScreen();
        auto *edit = control<QLineEdit>(m_f->screen, name);
        QVERIFY(edit);
        QVERIFY(edit->isReadOnly());
    }
};

// QTEST_MAIN supplies main. The moc output is included below because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestFrmCorroboroHash)
#include "tst_frmCorroboroHash.moc"
