// The screens read a digest off the window's thread: the window goes on answering, a progress bar
// follows the read, Escape, "Salir" and closing stop it, and file numbers are given back on every path.
#include "TestSupport.h"
#include "TestWindows.h"

#include "digest/HashStream.h"
#include "platform/FileServices.h"
#include "screens/DigestJob.h"
#include "screens/Screen.h"
#include "shell/frmPrincipal.h"

#include <QAccessible>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int Chunks = 48;
constexpr auto PerChunk = 20ms;

// A hashing component as slow as a slow disk: every chunk takes a fixed time, so a read of `Chunks`
// chunks lasts at least Chunks × PerChunk whatever the machine. `onChunk` runs on the worker.
class SlowHashedData : public platform::HashedData
{
public:
    SlowHashedData(std::atomic<int> &chunks, std::function<void(int)> onChunk)
        : m_chunks(chunks)
        , m_onChunk(std::move(onChunk))
    { }
    void Hash(QByteArrayView data) override
    {
        std::this_thread::sleep_for(PerChunk);
        HashedData::Hash(data);
        const int done = ++m_chunks;
        if (m_onChunk)
            m_onChunk(done);
    }

private:
    std::atomic<int> &m_chunks;
    std::function<void(int)> m_onChunk;
};

// Where each screen keeps its controls.
struct ScreenParts
{
    QString menuButton;
    QString action;
    QString pick;
    QString status;
};

ScreenParts partsOf(const QString &screen)
{
    if (screen == QStringLiteral("generation"))
        return { QStringLiteral("cmdMarbeto"), QStringLiteral("Command1(2)"), QStringLiteral("Command1(0)"),
            QStringLiteral("lblEspere") };
    if (screen == QStringLiteral("verification"))
        return { QStringLiteral("CorrHas"), QStringLiteral("Command1(1)"), QStringLiteral("Command1(0)"),
            QStringLiteral("lblCorroboroHash") };
    return { QStringLiteral("ConHasg"), QStringLiteral("cmdSel"), QStringLiteral("cmdSel"),
        QStringLiteral("statusLine") };
}

const QString Changed = QStringLiteral("el archivo cambió mientras se leía");

} // namespace

class TestScreensAsync : public QObject
{
    Q_OBJECT

private:
    TestServices m_test;
    std::unique_ptr<frmPrincipal> m_menu;
    std::unique_ptr<QTemporaryDir> m_dir;
    QPointer<Screen> m_screen;
    ScreenParts m_parts;
    std::atomic<int> m_chunks { 0 };
    std::function<void(int)> m_onChunk;
    QString m_path;
    QByteArray m_digest;

    QString file(const QString &name) const { return QDir::toNativeSeparators(m_dir->filePath(name)); }
    QStringList filesInFolder() const { return QDir(m_dir->path()).entryList(QDir::Files); }
    auto &files() const { return platform::FileServices::process(); }
    template <class T> T *part(const QString &name) const { return control<T>(m_screen, name); }
    QProgressBar *bar() const { return part<QProgressBar>(QStringLiteral("readProgress")); }
    DigestJob *job() const { return m_screen ? m_screen->findChild<DigestJob *>() : nullptr; }

    // A file of `Chunks` chunks; on the verification screen its name carries its own digest, or
    // another one.
    void openWithPickedFile(const QString &screen, bool tagOfOtherContent = false)
    {
        m_parts = partsOf(screen);
        const QByteArray content(Chunks * digest::ChunkSize, '\0');
        m_digest = md5Upper(content);
        const QByteArray tag = tagOfOtherContent ? QByteArray(32, 'A') : m_digest;
        m_path = file(screen == QStringLiteral("verification")
                ? QStringLiteral("grande_") + QString::fromLatin1(tag) + QStringLiteral(".bin")
                : QStringLiteral("grande.bin"));
        QVERIFY(writeFile(m_path, content));

        QTest::mouseClick(control<QPushButton>(m_menu.get(), m_parts.menuButton), Qt::LeftButton);
        m_screen = qobject_cast<Screen *>(m_menu->currentScreen());
        QVERIFY(m_screen);
        m_test.messages.statusProbe = [status = part<QLabel>(m_parts.status)] { return status->text(); };
        // The query screen reads as soon as a file is picked; the others wait for their action button.
        if (screen != QStringLiteral("query")) {
            m_test.dialogs.answers = { m_path };
            QTest::mouseClick(part<QPushButton>(m_parts.pick), Qt::LeftButton);
        }
    }
    void startRead()
    {
        m_test.dialogs.answers = { m_path };
        QTest::mouseClick(part<QPushButton>(m_parts.action), Qt::LeftButton);
    }
    // Runs the event loop until the read ends, as the program would.
    void runUntilReadEnds()
    {
        QVERIFY(job());
        if (!m_screen->isReading())
            return;
        QEventLoop loop;
        connect(job(), &DigestJob::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY(!m_screen->isReading());
    }

private Q_SLOTS:
    void init()
    {
        m_test.messages.shown.clear();
        m_test.messages.answers.clear();
        m_test.hashing.available = true;
        m_chunks = 0;
        m_onChunk = nullptr;
        m_test.services.createHashedData = [this]() -> std::unique_ptr<platform::HashedData> {
            return std::make_unique<SlowHashedData>(m_chunks, m_onChunk);
        };
        m_dir = std::make_unique<QTemporaryDir>();
        m_menu = std::make_unique<frmPrincipal>(m_test.services);
        m_menu->show();
    }
    void cleanup()
    {
        m_test.messages.statusProbe = nullptr;
        m_menu.reset();
        flushDeletes();
        QCOMPARE(files().openFileCount(), 0);
    }

    void windowAnswersDuringALongRead_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("waitingText");
        QTest::addColumn<int>("numbersHeld");
        QTest::newRow("generation") << "generation"
                                    << "Generando Hash. Por favor espere..." << 2;
        QTest::newRow("verification") << "verification"
                                      << "Corroborando Hash... Por Favor Espere..." << 2;
        QTest::newRow("query") << "query"
                               << "" << 1;
    }
    void windowAnswersDuringALongRead()
    {
        QFETCH(QString, screen);
        QFETCH(QString, waitingText);
        QFETCH(int, numbersHeld);
        openWithPickedFile(screen);
        auto *action = part<QPushButton>(m_parts.action);
        auto *pick = part<QPushButton>(m_parts.pick);
        auto *leave = part<QPushButton>(QStringLiteral("cmdSalir"));
        QVERIFY(bar() && bar()->isHidden());

        // What the window looks like at every tick of a 10 ms timer while the file is read.
        QElapsedTimer sinceTick;
        qint64 worstGapMs = 0;
        int ticks = 0;
        bool barShown = false;
        bool numberOneHeld = true;
        int mostNumbersHeld = 0;
        QString percentShown;
        QList<int> barValues;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] {
            worstGapMs = qMax(worstGapMs, sinceTick.restart());
            ++ticks;
            if (!m_screen->isReading())
                return;
            barShown = barShown || bar()->isVisible();
            if (bar()->isVisible())
                percentShown = bar()->text();
            numberOneHeld = numberOneHeld && files().isOpen(1);
            mostNumbersHeld = qMax(mostNumbersHeld, files().openFileCount());
        });
        connect(bar(), &QProgressBar::valueChanged, this, [&](int value) { barValues.append(value); });

        QElapsedTimer readTime;
        readTime.start();
        sinceTick.start();
        ticker.start();
        startRead();
        QVERIFY(m_screen->isReading());
        // No double work: the pick and action buttons wait for the read; a file chosen or dropped
        // meanwhile is not taken.
        QVERIFY(!action->isEnabled() && !pick->isEnabled());
        QVERIFY(leave->isEnabled());
        m_screen->chooseFile(file(QStringLiteral("otro.txt")));
        QMimeData dropped;
        dropped.setUrls({ QUrl::fromLocalFile(m_path) });
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_screen, &enter);
        QVERIFY(!enter.isAccepted());
        if (!waitingText.isEmpty())
            QCOMPARE(part<QLabel>(m_parts.status)->text(), waitingText);

        runUntilReadEnds();
        ticker.stop();

        qInfo("read of %d chunks: %lld ms, %d ticks, worst event-loop gap %lld ms", int(m_chunks),
            readTime.elapsed(), ticks, worstGapMs);
        QVERIFY(readTime.elapsed() >= Chunks * PerChunk.count());
        QVERIFY(ticks >= 30);
        QVERIFY2(worstGapMs < 100, qPrintable(QStringLiteral("worst gap %1 ms").arg(worstGapMs)));

        QVERIFY(barShown);
        QVERIFY2(percentShown.endsWith(u'%'), qPrintable(percentShown));
        QVERIFY2(barValues.size() >= 5, qPrintable(QString::number(barValues.size())));
        QVERIFY(std::is_sorted(barValues.cbegin(), barValues.cend()));
        QCOMPARE(barValues.last(), bar()->maximum());
        QVERIFY(bar()->isHidden());
        QCOMPARE(numberOneHeld, true);
        QCOMPARE(mostNumbersHeld, numbersHeld);
        QCOMPARE(files().openFileCount(), 0);
        QVERIFY(action->isEnabled() && pick->isEnabled());

        if (screen == QStringLiteral("generation")) {
            QCOMPARE(filesInFolder(),
                QStringList { QStringLiteral("grande_") + m_digest + QStringLiteral(".bin") });
            QCOMPARE(part<QLabel>(m_parts.status)->text(), QStringLiteral("Generación de Hash finalizada"));
            QCOMPARE(m_test.messages.shown.first().statusWhileOpen, waitingText);
        } else if (screen == QStringLiteral("verification")) {
            QCOMPARE(m_test.messages.shown.size(), 1);
            QCOMPARE(m_test.messages.shown.first().text, QStringLiteral("El HASH del archivo es correcto"));
            QCOMPARE(part<QLineEdit>(QStringLiteral("Text1(0)"))->text(), m_path);
        } else {
            QCOMPARE(part<QLineEdit>(QStringLiteral("txtHash"))->text(), QString::fromLatin1(m_digest));
        }
    }

    // The bar sits in the screen's free space and tells screen readers what it is.
    void progressBarPlace_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("generation") << "generation";
        QTest::newRow("verification") << "verification";
        QTest::newRow("query") << "query";
    }
    void progressBarPlace()
    {
        QFETCH(QString, screen);
        openWithPickedFile(screen);
        startRead();
        QTRY_VERIFY(bar()->isVisible());
        const QRect place(bar()->mapTo(m_screen, QPoint()), bar()->size());
        QVERIFY(m_screen->rect().contains(place));
        for (QWidget *other : m_screen->findChildren<QWidget *>()) {
            if (other == bar() || !other->isVisible() || other->isAncestorOf(bar())
                || bar()->isAncestorOf(other))
                continue;
            QRect taken(other->mapTo(m_screen, QPoint()), other->size());
            // A label takes only the room of its text.
            if (auto *label = qobject_cast<QLabel *>(other); label && !label->text().isEmpty())
                taken.setWidth(label->fontMetrics().horizontalAdvance(label->text()));
            else if (label)
                continue;
            QVERIFY2(!place.intersects(taken),
                qPrintable(other->objectName() + QStringLiteral(" under the progress bar")));
        }
        if (screen == QStringLiteral("query"))
            QVERIFY(place.top() >= part<QLineEdit>(QStringLiteral("txtHash"))->mapTo(m_screen, QPoint()).y());
        else
            QCOMPARE(bar()->geometry().center().y(), part<QLabel>(m_parts.status)->geometry().center().y());

        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(bar());
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::ProgressBar);
        QVERIFY(!accessible->text(QAccessible::Name).isEmpty());
        QVERIFY(!accessible->text(QAccessible::Description).isEmpty());
        runUntilReadEnds();
    }

    void stopDuringTheRead_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("how");
        for (const char *screen : { "generation", "verification", "query" }) {
            for (const char *how : { "Escape", "Salir", "close" })
                QTest::addRow("%s, %s", screen, how)
                    << QString::fromLatin1(screen) << QString::fromLatin1(how);
        }
    }
    void stopDuringTheRead()
    {
        QFETCH(QString, screen);
        QFETCH(QString, how);
        openWithPickedFile(screen);
        const QStringList before = filesInFolder();
        startRead();
        QTRY_VERIFY(m_chunks >= 3);

        QElapsedTimer sinceStop;
        qint64 stoppedAfterMs = -1;
        connect(job(), &DigestJob::finished, this, [&] { stoppedAfterMs = sinceStop.elapsed(); });
        sinceStop.start();
        if (how == QStringLiteral("Escape")) {
            // Pressed in a text box, the hardest place for the screen to hear it from.
            auto *box = part<QLineEdit>(QStringLiteral("Text1(0)"));
            QTest::keyClick(box ? box : part<QLineEdit>(QStringLiteral("txtHash")), Qt::Key_Escape);
        } else if (how == QStringLiteral("Salir")) {
            QTest::mouseClick(part<QPushButton>(QStringLiteral("cmdSalir")), Qt::LeftButton);
        } else {
            QVERIFY(!m_screen->close());
        }
        QTRY_VERIFY(stoppedAfterMs >= 0);
        qInfo("stopped %lld ms after %s", stoppedAfterMs, qPrintable(how));
        QVERIFY2(stoppedAfterMs < 100, qPrintable(QStringLiteral("stopped after %1 ms").arg(stoppedAfterMs)));
        QVERIFY(m_chunks < Chunks);

        QCOMPARE(filesInFolder(), before);
        QVERIFY(m_test.messages.shown.isEmpty());
        QCOMPARE(files().openFileCount(), 0);
        if (how == QStringLiteral("Escape")) {
            QVERIFY(m_screen && m_screen->isVisible());
            QCOMPARE(part<QLabel>(m_parts.status)->text(), QStringLiteral("Operación cancelada"));
            QVERIFY(bar()->isHidden());
            QVERIFY(part<QPushButton>(m_parts.action)->isEnabled());
            if (auto *digest = part<QLineEdit>(QStringLiteral("txtHash")))
                QCOMPARE(digest->text(), QString());
        } else {
            flushDeletes();
            QVERIFY(!m_screen);
            QVERIFY(!m_menu->currentScreen());
            QCOMPARE(visibleTopLevels(), QList<QWidget *> { m_menu.get() });
        }
    }

    // What goes wrong during the read or before the late rename: no rename, numbers given back.
    void failureDuringTheRead_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("sabotage");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("status");
        QTest::newRow("generation, file grows") << "generation"
                                                << "grow" << 0 << "Error en la Generación del HASH";
        QTest::newRow("generation, file replaced") << "generation"
                                                   << "replace" << 0 << "Error en la Generación del HASH";
        QTest::newRow("verification, file grows") << "verification"
                                                  << "grow" << 0 << "";
        QTest::newRow("verification, file replaced before Sí")
            << "verification"
            << "replace after" << int(platform::vbYes) << "";
        QTest::newRow("query, file grows") << "query"
                                           << "grow" << 0 << "";
    }
    void failureDuringTheRead()
    {
        QFETCH(QString, screen);
        QFETCH(QString, sabotage);
        QFETCH(int, answer);
        QFETCH(QString, status);
        openWithPickedFile(screen, true);
        // Replaced: the path names a new file, while the old one is read or while the question is shown.
        const QString path = m_path;
        const QString aside = file(QStringLiteral("aparte.bin"));
        const auto replace = [=] {
            QFile::rename(path, aside);
            writeFile(path, "otro");
        };
        m_onChunk = [=](int chunk) {
            if (chunk != 5)
                return;
            if (sabotage == QStringLiteral("grow")) {
                QFile grown(path);
                if (grown.open(QIODevice::Append))
                    grown.write("más");
            } else if (sabotage == QStringLiteral("replace")) {
                replace();
            }
        };
        m_test.messages.answers = { answer };
        m_test.messages.statusProbe = [&] {
            if (sabotage == QStringLiteral("replace after") && m_test.messages.shown.isEmpty())
                replace();
            return QString();
        };
        const QStringList before = filesInFolder();
        startRead();
        runUntilReadEnds();

        const auto &shown = m_test.messages.shown;
        if (screen == QStringLiteral("query")) {
            QVERIFY(shown.isEmpty());
            QCOMPARE(part<QLineEdit>(QStringLiteral("txtHash"))->text(), QString());
        } else {
            QVERIFY(!shown.isEmpty());
            QVERIFY2(shown.last().text.contains(Changed), qPrintable(shown.last().text));
            QCOMPARE(shown.last().title, QStringLiteral("ERROR"));
        }
        if (sabotage.startsWith(QStringLiteral("replace"))) {
            if (sabotage == QStringLiteral("replace after")) {
                QCOMPARE(shown.size(), 2);
                QVERIFY(shown.first().text.contains(QStringLiteral("Desea cambiarlo?")));
            }
            QCOMPARE(readFile(path), QByteArray("otro"));
            QCOMPARE(md5Upper(readFile(aside)), m_digest);
            QCOMPARE(filesInFolder().size(), 2);
        } else {
            QCOMPARE(filesInFolder(), before);
        }
        QCOMPARE(part<QLabel>(m_parts.status)->text(), status);
        QCOMPARE(files().openFileCount(), 0);
        QVERIFY(part<QPushButton>(m_parts.action)->isEnabled());
        QVERIFY(bar()->isHidden());
    }

    // Closing the program mid-read stops the worker and gives every number back.
    void menuDestroyedDuringTheRead()
    {
        openWithPickedFile(QStringLiteral("generation"));
        startRead();
        QTRY_VERIFY(m_chunks >= 2);
        QVERIFY(files().isOpen(1));
        m_menu.reset();
        QCOMPARE(files().openFileCount(), 0);
        QVERIFY(m_chunks < Chunks);
        QCOMPARE(filesInFolder(), QStringList { QStringLiteral("grande.bin") });
    }
};

QTEST_MAIN(TestScreensAsync)
#include "tst_screens_async.moc"
