/*
 * Checks util::BuscoCarpeta against a scripted folder browser, then drives the real platform
 * browser once. The scripted browser records the BROWSEINFO and the path buffer it receives, and
 * answers with a new item or with a cancel. It counts releases of the item it handed out apart
 * from any other pointer freed. The tests expect BuscoCarpeta to show the browser once, read the
 * path into a buffer of MaxPath NULs and free the item it was given. They expect an empty string
 * on cancel or on any path failure.
 */
#include "platform/FolderBrowser.h"
#include "platform/Services.h"
#include "util/BuscoCarpeta.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <optional>

namespace {

// Answers with a scripted folder or a cancel, records what it was asked and counts the releases.
class ScriptedBrowser : public platform::FolderBrowserService
{
public:
    // A cancel leaves given at the previous item, so over a run of calls freed counts only
    // releases of whichever item was handed out last.
    platform::ItemIdList *SHBrowseForFolder(const platform::BROWSEINFO &info) override
    {
        received = info;
        ++shown;
        if (!answer)
            return nullptr;
        // A null QString in answer still produces an item, which is how a folder with no
        // file-system path is scripted.
        given = new platform::ItemIdList { *answer };
        return given;
    }
    bool SHGetPathFromIDList(const platform::ItemIdList *item, QString &buffer) override
    {
        // Copied before the base call fills it, so it shows the buffer as the caller prepared it;
        // the tests expect MaxPath NUL characters.
        bufferAsked = buffer;
        if (!systemGivesPath)
            return false;
        return FolderBrowserService::SHGetPathFromIDList(item, buffer);
    }
    void CoTaskMemFree(platform::ItemIdList *item) override
    {
        if (item == given)
            ++freed;
        else
            ++strayFrees;
        // Both branches pass the release on to the base, so a stray free is counted and still
        // carried out.
        FolderBrowserService::CoTaskMemFree(item);
    }

    std::optional<QString> answer;
    bool systemGivesPath = true;
    platform::BROWSEINFO received;
    QString bufferAsked;
    platform::ItemIdList *given = nullptr;
    int shown = 0;
    int freed = 0;
    int strayFrees = 0;
};

} // namespace

class TestBuscoCarpeta : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chosenFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << QDir::toNativeSeparators(QStringLiteral("/datos/informes"));
        QTest::newRow("spaces and accents")
            << QDir::toNativeSeparators(QStringLiteral("/mis datos/año 2026"));
        QTest::newRow("root") << QDir::toNativeSeparators(QStringLiteral("/"));
        // MaxPath − 1 characters plus the terminating NUL exactly fill the MaxPath buffer; the row
        // with MaxPath characters in folderWithoutPathGivesEmpty is expected to give an empty
        // result.
        QTest::newRow("longest that fits") << QString(platform::MaxPath - 1, u'd');
    }
    void chosenFolder()
    {
        QFETCH(QString, folder);
        ScriptedBrowser browser;
        browser.answer = folder;
        QWidget owner;
        const QString result = util::BuscoCarpeta(browser, &owner);
        QCOMPARE(result, folder);
        QCOMPARE(browser.shown, 1);
        QCOMPARE(browser.freed, 1);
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
        ScriptedBrowser browser;
        // No answer is scripted, so the browser returns null as a cancel; with a null owner,
        // hOwner must also arrive null.
        const QString result = util::BuscoCarpeta(browser, nullptr);
        QVERIFY(result.isEmpty());
        QCOMPARE(browser.shown, 1);
        QCOMPARE(browser.freed + browser.strayFrees, 0);
        QVERIFY(browser.received.hOwner == nullptr);
        QCOMPARE(browser.received.lpszTitle, QStringLiteral("C:\\"));
    }

    void folderWithoutPathGivesEmpty_data()
    {
        QTest::addColumn<bool>("systemGivesPath");
        QTest::addColumn<QString>("folder");
        QTest::newRow("system refuses") << false << QStringLiteral("datos");
        // An item is handed out but its path is empty, so BuscoCarpeta still holds an item and is
        // expected to free it.
        QTest::newRow("no file-system path") << true << QString();
        QTest::newRow("too long for the buffer") << true << QString(platform::MaxPath, u'd');
    }
    void folderWithoutPathGivesEmpty()
    {
        QFETCH(bool, systemGivesPath);
        QFETCH(QString, folder);
        ScriptedBrowser browser;
        browser.answer = folder;
        browser.systemGivesPath = systemGivesPath;
        QCOMPARE(util::BuscoCarpeta(browser, nullptr), QString());
        QCOMPARE(browser.freed, 1);
    }

    void everyChoiceReleasedOnce()
    {
        ScriptedBrowser browser;
        const QStringList answers { QStringLiteral("a"), QString(), QStringLiteral("b"),
            QStringLiteral("c") };
        int chosen = 0;
        for (const QString &answer : answers) {
            // An empty entry becomes a cancel. Trace: a, cancel, b, c gives freed 1, 1, 2, 3 after
            // each call and shown 4, since only three items are handed out.
            browser.answer = answer.isEmpty() ? std::nullopt : std::optional<QString>(answer);
            QCOMPARE(util::BuscoCarpeta(browser, nullptr), answer);
            chosen += answer.isEmpty() ? 0 : 1;
            QCOMPARE(browser.freed, chosen);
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
        // The zero-delay timer can run only once an event loop is running, which while
        // SHBrowseForFolder waits is the loop of its modal dialog; it then reads the dialog's
        // state and either rejects it or selects the folder and accepts.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            directoryMode = dialog->fileMode() == QFileDialog::Directory
                && dialog->testOption(QFileDialog::ShowDirsOnly);
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(folder);
            dialog->selectFile(folder);
            // QFileDialog declares its accept() override protected, so it is called through the
            // public QDialog declaration; the virtual call still reaches the override.
            static_cast<QDialog *>(dialog)->accept();
        });
        // A dialog left open would block the test; close whatever is still modal.
        QTimer::singleShot(5000, this, [] {
            if (QWidget *open = QApplication::activeModalWidget())
                open->close();
        });

        platform::FolderBrowserService browser;
        platform::BROWSEINFO info;
        info.lpszTitle = QStringLiteral("C:\\");
        info.ulFlags = platform::BifReturnOnlyFsDirs;
        platform::ItemIdList *item = browser.SHBrowseForFolder(info);
        // Both are set only by the timer callback; if it never found a QFileDialog they keep their
        // empty and false values and fail here.
        QCOMPARE(title, QStringLiteral("C:\\"));
        QVERIFY(directoryMode);
        if (!accept) {
            QVERIFY(item == nullptr);
            return;
        }
        QVERIFY(item != nullptr);
        QString buffer(platform::MaxPath, QChar(u'\0'));
        const bool gave = browser.SHGetPathFromIDList(item, buffer);
        browser.CoTaskMemFree(item);
        QVERIFY(gave);
        // The path ends at the first NUL; the rest of the buffer is unused padding.
        QCOMPARE(buffer.left(buffer.indexOf(QChar(u'\0'))), QDir::toNativeSeparators(folder));
    }
};

QTEST_MAIN(TestBuscoCarpeta)
#include "tst_busco_carpeta.moc"
