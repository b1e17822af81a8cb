/*
 * Runs the BuscoCarpeta checks with the ScriptedFolders browser from TestWindows.h and drives the
 * real platform browser through a ModalAnswerer. The scripted cases expect one show, a buffer of
 * MaxPath NULs and one release for each item handed out. They expect an empty result on cancel or
 * on any path failure. The real-browser case answers the directory dialog from a callback, records
 * its title and mode, and then accepts or rejects it.
 */
#include "TestWindows.h"

#include "util/BuscoCarpeta.h"

#include <QFileDialog>
#include <QtTest>

class TestBuscoCarpeta : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // init runs before every test function and every data row, so failOnQtWarnings applies to each
    // case separately.
    void init() { failOnQtWarnings(); }

    void chosenFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << QDir::toNativeSeparators(QStringLiteral("/datos/informes"));
        QTest::newRow("spaces and accents")
            << QDir::toNativeSeparators(QStringLiteral("/mis datos/año 2026"));
        QTest::newRow("root") << QDir::toNativeSeparators(QStringLiteral("/"));
        // MaxPath − 1 characters leave room for the terminating NUL in the MaxPath buffer; MaxPath
        // characters make up the failing row of folderWithoutPathGivesEmpty.
        QTest::newRow("longest that fits") << QString(platform::MaxPath - 1, u'd');
    }
    void chosenFolder()
    {
        QFETCH(QString, folder);
        ScriptedFolders browser;
        browser.answers = { folder };
        QWidget owner;
        const QString result = util::BuscoCarpeta(browser, &owner);
        QCOMPARE(result, folder);
        QCOMPARE(browser.shown, 1);
        QCOMPARE(browser.released, 1);
        QCOMPARE(browser.strayFrees, 0);
        QCOMPARE(browser.bufferAsked, QString(platform::MaxPath, QChar(u'\0')));
        QCOMPARE(browser.received.hOwner, &owner);
        QCOMPARE(browser.received.lpszTitle, QStringLiteral("C:\\"));
        QCOMPARE(browser.received.ulFlags, 1);
        QVERIFY(browser.received.pidlRoot == nullptr);
        QVERIFY(browser.received.pszDisplayName == nullptr);
        QVERIFY(browser.received.lpfn == nullptr);
    }

    void cancelGivesEmptyAndFreesNothing()
    {
        ScriptedFolders browser;
        // With no answers scripted, the test expects a cancel: an empty result and no release at
        // all.
        const QString result = util::BuscoCarpeta(browser, nullptr);
        QVERIFY(result.isEmpty());
        QCOMPARE(browser.shown, 1);
        QCOMPARE(browser.released + browser.strayFrees, 0);
        QVERIFY(browser.received.hOwner == nullptr);
        QCOMPARE(browser.received.lpszTitle, QStringLiteral("C:\\"));
    }

    void folderWithoutPathGivesEmpty_data()
    {
        QTest::addColumn<bool>("systemGivesPath");
        QTest::addColumn<QString>("folder");
        QTest::newRow("system refuses") << false << QStringLiteral("datos");
        // A null QString is still an answer, so an item with no path is handed out and must still
        // be released.
        QTest::newRow("no file-system path") << true << QString();
        QTest::newRow("too long for the buffer") << true << QString(platform::MaxPath, u'd');
    }
    void folderWithoutPathGivesEmpty()
    {
        QFETCH(bool, systemGivesPath);
        QFETCH(QString, folder);
        ScriptedFolders browser;
        browser.answers = { folder };
        browser.systemGivesPath = systemGivesPath;
        QCOMPARE(util::BuscoCarpeta(browser, nullptr), QString());
        QCOMPARE(browser.released, 1);
    }

    void everyChoiceReleasedOnce()
    {
        ScriptedFolders browser;
        const QStringList answers { QStringLiteral("a"), QString(), QStringLiteral("b"),
            QStringLiteral("c") };
        int chosen = 0;
        for (const QString &answer : answers) {
            // Each iteration scripts a single answer, and the empty entry becomes nullopt, a
            // cancel. For a, cancel, b, c, released reads 1, 1, 2, 3 after each call.
            browser.answers = { answer.isEmpty() ? std::nullopt : std::optional<QString>(answer) };
            QCOMPARE(util::BuscoCarpeta(browser, nullptr), answer);
            chosen += answer.isEmpty() ? 0 : 1;
            QCOMPARE(browser.released, chosen);
        }
        QCOMPARE(browser.shown, 4);
        QCOMPARE(browser.strayFrees, 0);
    }

    void realBrowserIsRegistered() { QVERIFY(platform::Services::real().folders != nullptr); }

    // The real browser: a directory dialog titled with the instruction, answering with the chosen
    // folder in native separators, or null when cancelled.
    void realBrowserDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("folder chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void realBrowserDialog()
    {
        QFETCH(bool, accept);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("elegida"));
        QVERIFY(QDir().mkpath(folder));

        QString title;
        bool directoryMode = false;
        // The callback receives the modal widget; if it is not a QFileDialog nothing is recorded,
        // and the title and mode checks below fail.
        const ModalAnswerer answerer([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return;
            title = dialog->windowTitle();
            directoryMode = dialog->fileMode() == QFileDialog::Directory
                && dialog->testOption(QFileDialog::ShowDirsOnly);
            if (!accept) {
                dialog->reject();
                return;
            }
            // selectFile() leaves the name line alone while it has the focus, which it gets once the
            // window system activates the dialog; whether that has happened yet is a race.
            if (QWidget *focused = dialog->focusWidget())
                focused->clearFocus();
            dialog->setDirectory(folder);
            dialog->selectFile(folder);
            // The cast reaches QDialog's public accept(), since QFileDialog declares its override
            // protected; the call still dispatches to the override.
            static_cast<QDialog *>(dialog)->accept();
        });

        platform::FolderBrowserService browser;
        platform::BROWSEINFO info;
        info.lpszTitle = QStringLiteral("C:\\");
        info.ulFlags = platform::BifReturnOnlyFsDirs;
        platform::ItemIdList *item = browser.SHBrowseForFolder(info);
        QCOMPARE(title, QStringLiteral("C:\\"));
        QVERIFY(directoryMode);
        QVERIFY(!answerer.timedOut());
        // Covers both rows: an item only when accepted, and null after a reject.
        QCOMPARE(item != nullptr, accept);
        if (!item)
            return;
        QString buffer(platform::MaxPath, QChar(u'\0'));
        const bool gave = browser.SHGetPathFromIDList(item, buffer);
        browser.CoTaskMemFree(item);
        QVERIFY(gave);
        // The buffer text ends at the first NUL and must equal the created folder written with
        // native separators.
        QCOMPARE(buffer.left(buffer.indexOf(QChar(u'\0'))), QDir::toNativeSeparators(folder));
    }
};

QTEST_MAIN(TestBuscoCarpeta)
#include "tst_busco_carpeta.moc"
