// The screens read a digest off the window's thread: the window goes on answering, a progress bar
// follows the read, Escape, "Salir" and closing stop it, and file numbers are given back on every path.
#include "ScreenParts.h"
#include "ScreenTest.h"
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
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int Chunks = 48;
constexpr auto PerChunk = 20ms;

// Where each chunk of a read waits before it is hashed. Closed, it holds the read at a known chunk for
// as long as the test looks at the window; the test lets chunks through a few at a time or opens it for
// good, and a stop asked of the job lets the chunk under way through, as a stop lets a real read end.
// Paced, every chunk passes after PerChunk: a read as slow as a slow disk, for the case that measures
// how the window answers over a read of known length.
class Gate
{
public:
    void reset()
    {
        const std::lock_guard lock(m_mutex);
        m_allowed = 0;
        m_passed = 0;
        m_open = m_paced = m_waiting = false;
        m_job = nullptr;
    }
    // Before the read starts, on the window's thread.
    void watchStopOf(const DigestJob *job) { m_job = job; }
    void allow(int chunks)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_allowed += chunks;
        }
        m_changed.notify_all();
    }
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void pace()
    {
        const std::lock_guard lock(m_mutex);
        m_paced = true;
    }
    // `passed` chunks went through and the next one waits.
    [[nodiscard]] bool heldAt(int passed) const
    {
        const std::lock_guard lock(m_mutex);
        return m_waiting && m_passed == passed;
    }

    // On the worker.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        if (m_paced) {
            lock.unlock();
            std::this_thread::sleep_for(PerChunk);
            return;
        }
        m_waiting = true;
        // The job's stop flag has no signal of its own: looked at every millisecond.
        while (!m_open && m_allowed == 0 && !(m_job && m_job->stopAsked()))
            m_changed.wait_for(lock, 1ms);
        m_waiting = false;
        if (m_allowed > 0)
            --m_allowed;
        ++m_passed;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_allowed = 0;
    int m_passed = 0;
    bool m_open = false;
    bool m_paced = false;
    bool m_waiting = false;
    const DigestJob *m_job = nullptr;
};

// The hashing component of every read here: each chunk passes the gate first. `onChunk` runs on the
// worker.
class GatedHashedData : public platform::HashedData
{
public:
    GatedHashedData(Gate &gate, std::atomic<int> &chunks, std::function<void(int)> onChunk)
        : m_gate(gate)
        , m_chunks(chunks)
        , m_onChunk(std::move(onChunk))
    { }
    void Hash(QByteArrayView data) override
    {
        m_gate.pass();
        HashedData::Hash(data);
        const int done = ++m_chunks;
        if (m_onChunk)
            m_onChunk(done);
    }

private:
    Gate &m_gate;
    std::atomic<int> &m_chunks;
    std::function<void(int)> m_onChunk;
};

const QString Changed = QStringLiteral("el archivo cambió mientras se leía");
const QString ChangedAfter = QStringLiteral("el archivo cambió después de leerlo");
const QString OpenedForWriting = QStringLiteral("otro programa lo abrió para escribir mientras se leía");

// The file every read reads: `Chunks` chunks.
const QByteArray Content(Chunks *digest::ChunkSize, '\0');
const QByteArray Digest = md5Upper(Content);

// The file a screen takes as its own: on the verification screen its name carries its digest.
QString bigFileName(Which screen, const QByteArray &tag = Digest)
{
    return partsOf(screen).fileName(QStringLiteral("grande"), tag, QStringLiteral(".bin"));
}

// What a control shows, given the path of the file read.
using Expect = std::function<QString(const QString &path)>;
const Expect ThePath = [](const QString &path) { return path; };
Expect is(const QString &text)
{
    return [text](const QString &) { return text; };
}

// Stops a read under way, on the screen and through the controls named in its parts.
using StopStep = std::function<void(Screen *, const ScreenParts &)>;

// The read file's path, and where a replaced file's old content goes.
struct Paths
{
    QString path;
    QString aside;
};
// Spoils the file read: at its fifth chunk, or while the first question is shown.
using Sabotage = std::function<void(const Paths &)>;
const Sabotage Nothing = [](const Paths &) {};
const Sabotage Grow = [](const Paths &paths) {
    QFile grown(paths.path);
    if (grown.open(QIODevice::Append))
        grown.write("más");
};
// The path names a new file.
const Sabotage Replace = [](const Paths &paths) {
    QFile::rename(paths.path, paths.aside);
    writeFile(paths.path, "otro");
};

// Another program opens the file for writing and holds it open (until the test ends).
int writerFd = -1;
const Sabotage OpenForWriting = [](const Paths &paths) { writerFd = openForWritingOnceLet(paths.path); };

// Each file of a folder with the digest of its content.
using Digests = QMap<QString, QByteArray>;

// Where the progress bar sits: level with the status label, or under the digest box.
enum class BarPlace { LevelWithStatus, UnderDigest };

// How often a 10 ms timer ticked while a file was read at the gate's pace.
struct ReadWatch
{
    qint64 readMs = 0;
    qint64 worstGapMs = 0;
    // The worst gap of a thread that only sleeps 10 ms at a time, over the same read: what the machine
    // itself withheld, which no window could help.
    qint64 machineGapMs = 0;
    int ticks = 0;
};

} // namespace

Q_DECLARE_METATYPE(Expect)
Q_DECLARE_METATYPE(StopStep)
Q_DECLARE_METATYPE(Sabotage)
Q_DECLARE_METATYPE(BarPlace)

class TestScreensAsync : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScreenFixture> m_f;
    QPointer<Screen> m_screen;
    ScreenParts m_parts;
    Gate m_gate;
    std::atomic<int> m_chunks { 0 }; // chunks hashed
    std::function<void(int)> m_onChunk;
    QString m_path;

    auto &files() const { return platform::FileServices::process(); }
    template <class T> T *part(const QString &name) const { return control<T>(m_screen, name); }
    QProgressBar *bar() const { return part<QProgressBar>(QStringLiteral("readProgress")); }
    DigestJob *job() const { return m_screen ? m_screen->findChild<DigestJob *>() : nullptr; }
    QString textOf(const QString &name) const
    {
        const auto *widget = part<QWidget>(name);
        return widget ? widget->property("text").toString() : QStringLiteral("<no hay %1>").arg(name);
    }
    // Each file of the folder with the digest of its content.
    Digests digestsInFolder() const
    {
        Digests result;
        const auto contents = m_f->folderContents();
        for (auto it = contents.cbegin(); it != contents.cend(); ++it)
            result.insert(it.key(), md5Upper(it.value()));
        return result;
    }

    // Writes the file `name` and opens the screen with it picked.
    void openWithPickedFile(Which screen, const QString &name)
    {
        m_parts = partsOf(screen);
        m_path = m_f->file(name);
        QVERIFY(writeFile(m_path, Content));

        m_f->open(m_parts.menuButton, m_parts.status);
        m_screen = qobject_cast<Screen *>(m_f->screen);
        QVERIFY(m_screen);
        if (!m_parts.readsOnPick) {
            m_f->test.dialogs.answers = { m_path };
            QTest::mouseClick(part<QPushButton>(m_parts.pick), Qt::LeftButton);
        }
    }
    void openWithPickedFile(Which screen) { openWithPickedFile(screen, bigFileName(screen)); }
    void startRead()
    {
        m_f->test.dialogs.answers = { m_path };
        QTest::mouseClick(part<QPushButton>(m_parts.action), Qt::LeftButton);
    }
    // Lets the read held at the gate go on, then runs the event loop until it ends, as the program would.
    void runUntilReadEnds()
    {
        m_gate.open();
        QVERIFY(job());
        if (!m_screen->isReading())
            return;
        QEventLoop loop;
        connect(job(), &DigestJob::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY(!m_screen->isReading());
    }
    // Reads the file picked on `screen` to its end at the gate's pace, timing the window's event loop.
    void watchARead(Which screen, ReadWatch &watch)
    {
        m_gate.pace();
        openWithPickedFile(screen);
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] {
            watch.worstGapMs = qMax(watch.worstGapMs, sinceTick.restart());
            ++watch.ticks;
        });

        std::atomic<bool> reading { true };
        std::atomic<qint64> machineGap { 0 };
        std::thread control([&] {
            QElapsedTimer since;
            since.start();
            while (reading) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                machineGap = std::max<qint64>(machineGap, since.restart());
            }
        });
        QElapsedTimer readTime;
        readTime.start();
        sinceTick.start();
        ticker.start();
        startRead();
        [&] {
            QVERIFY(m_screen->isReading());
            runUntilReadEnds();
        }();
        ticker.stop();
        watch.readMs = readTime.elapsed();
        reading = false;
        control.join();
        watch.machineGapMs = machineGap;
    }
    // Starts a read, held at its first chunk, and lets the progress bar come up.
    void showTheBar(Which screen)
    {
        openWithPickedFile(screen);
        startRead();
        QTRY_VERIFY(bar()->isVisible());
    }
    // Stops a read held three chunks in with `stop`; it stops at once, with nothing renamed, no box
    // shown and every file number given back.
    void stopARead(Which screen, const StopStep &stop)
    {
        openWithPickedFile(screen);
        const QStringList before = m_f->filesInFolder();
        startRead();
        m_gate.allow(3);
        QTRY_VERIFY(m_gate.heldAt(3));

        QElapsedTimer sinceStop;
        qint64 stoppedAfterMs = -1;
        connect(job(), &DigestJob::finished, this, [&] { stoppedAfterMs = sinceStop.elapsed(); });
        sinceStop.start();
        const int chunksAtStop = m_chunks;
        stop(m_screen, m_parts);
        QTRY_VERIFY(stoppedAfterMs >= 0);
        qInfo("stopped %lld ms after %s", stoppedAfterMs, QTest::currentDataTag());
        // At once: no chunk is hashed after the stop but the one under way, however busy the machine.
        QVERIFY2(m_chunks - chunksAtStop <= 1,
            qPrintable(QStringLiteral("%1 chunks after the stop").arg(m_chunks - chunksAtStop)));
        QVERIFY(m_chunks < Chunks);

        QCOMPARE(m_f->filesInFolder(), before);
        QVERIFY(m_f->test.messages.shown.isEmpty());
        QCOMPARE(files().openFileCount(), 0);
    }

    static void addScreenRows()
    {
        QTest::addColumn<Which>("screen");
        for (const Which screen : AllScreens)
            QTest::newRow(partsOf(screen).name) << screen;
    }

private Q_SLOTS:
    void init()
    {
        m_chunks = 0;
        m_onChunk = nullptr;
        m_gate.reset();
        m_f = std::make_unique<ScreenFixture>();
        m_f->test.services.createHashedData = [this]() -> std::unique_ptr<platform::HashedData> {
            m_gate.watchStopOf(job());
            return std::make_unique<GatedHashedData>(m_gate, m_chunks, m_onChunk);
        };
    }
    void cleanup()
    {
        m_f.reset();
        QCOMPARE(files().openFileCount(), 0);
    }

    // The event loop goes on turning while the file is read.
    void windowAnswersDuringALongRead_data() { addScreenRows(); }
    void windowAnswersDuringALongRead()
    {
        QFETCH(Which, screen);
        ReadWatch watch;
        watchARead(screen, watch);
        qInfo("read of %d chunks: %lld ms, %d ticks, worst event-loop gap %lld ms (a sleeping thread's: %lld "
              "ms)",
            int(m_chunks), watch.readMs, watch.ticks, watch.worstGapMs, watch.machineGapMs);
        QVERIFY(watch.readMs >= Chunks * PerChunk.count());
        QVERIFY(watch.ticks >= 30);
        // 100 ms on a machine that runs the program when asked; more only by what a loaded machine kept
        // from a thread doing nothing at all.
        const qint64 allowed = 100 + std::max<qint64>(watch.machineGapMs - 20, 0);
        QVERIFY2(watch.worstGapMs < allowed,
            qPrintable(QStringLiteral("worst gap %1 ms, allowed %2 ms").arg(watch.worstGapMs).arg(allowed)));
    }

    // The status says to wait, and a bar follows the read in percent, up to its end, then goes.
    void progressFollowsTheRead_data()
    {
        QTest::addColumn<Which>("screen");
        QTest::addColumn<QString>("waitingText");
        QTest::newRow("generation") << Which::Generation << "Generando Hash. Por favor espere...";
        QTest::newRow("verification") << Which::Verification << "Corroborando Hash... Por Favor Espere...";
        QTest::newRow("query") << Which::Query << "";
    }
    void progressFollowsTheRead()
    {
        QFETCH(Which, screen);
        QFETCH(QString, waitingText);
        openWithPickedFile(screen);
        QVERIFY(bar() && bar()->isHidden());
        QList<int> barValues;
        connect(bar(), &QProgressBar::valueChanged, this, [&](int value) { barValues.append(value); });
        startRead();
        QVERIFY(m_screen->isReading());
        QCOMPARE(part<QLabel>(m_parts.status)->text(), waitingText);
        QTRY_VERIFY(bar()->isVisible());
        // Held at a few chunks in turn: the bar shows the part read so far, in percent.
        for (const int held : { 8, 16, 24, 32, 40 }) {
            m_gate.allow(held - m_chunks);
            QTRY_VERIFY(m_gate.heldAt(held));
            const int shown = int(double(held) / Chunks * bar()->maximum());
            QTRY_VERIFY2(qAbs(bar()->value() - shown) <= 1,
                qPrintable(QStringLiteral("%1 shown after %2 chunks").arg(bar()->value()).arg(held)));
            QVERIFY2(bar()->text().endsWith(u'%'), qPrintable(bar()->text()));
        }
        runUntilReadEnds();
        QVERIFY2(barValues.size() >= 5, qPrintable(QString::number(barValues.size())));
        QVERIFY(std::is_sorted(barValues.cbegin(), barValues.cend()));
        QCOMPARE(barValues.last(), bar()->maximum());
        QVERIFY(bar()->isHidden());
    }

    // File number 1 is held all through the read, with no more numbers than the screen needs, and every
    // number is given back at its end.
    void fileNumbersDuringTheRead_data()
    {
        QTest::addColumn<Which>("screen");
        QTest::addColumn<int>("numbersHeld");
        QTest::newRow("generation") << Which::Generation << 2;
        QTest::newRow("verification") << Which::Verification << 2;
        QTest::newRow("query") << Which::Query << 1;
    }
    void fileNumbersDuringTheRead()
    {
        QFETCH(Which, screen);
        QFETCH(int, numbersHeld);
        openWithPickedFile(screen);
        startRead();
        for (const int held : { 0, Chunks / 2, Chunks - 1 }) {
            m_gate.allow(held - m_chunks);
            QTRY_VERIFY(m_gate.heldAt(held));
            QVERIFY(files().isOpen(1));
            QCOMPARE(files().openFileCount(), numbersHeld);
        }
        runUntilReadEnds();
        QCOMPARE(files().openFileCount(), 0);
    }

    // No double work: the pick and action buttons wait for the read, a file chosen or dropped meanwhile
    // is not taken, and the read ends with the result of the file it began on.
    void readTakesNoOtherFile_data()
    {
        QTest::addColumn<Which>("screen");
        // The folder's files, the status label, the texts of the boxes shown and the file box after.
        QTest::addColumn<QStringList>("folder");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<Expect>("fileBox");
        const QString tagged
            = QStringLiteral("grande_") + QString::fromLatin1(Digest) + QStringLiteral(".bin");
        QTest::newRow("generation")
            << Which::Generation << QStringList { tagged } << "Generación de Hash finalizada"
            << QStringList { QStringLiteral("Hash generado exitosamente\r\nNombre del archivo generado:")
                   + tagged }
            << is(QString());
        QTest::newRow("verification")
            << Which::Verification << QStringList { tagged } << ""
            << QStringList { QStringLiteral("El HASH del archivo es correcto") } << ThePath;
        QTest::newRow("query") << Which::Query << QStringList { QStringLiteral("grande.bin") } << ""
                               << QStringList() << is(QString::fromLatin1(Digest));
    }
    void readTakesNoOtherFile()
    {
        QFETCH(Which, screen);
        QFETCH(QStringList, folder);
        QFETCH(QString, status);
        QFETCH(QStringList, boxes);
        QFETCH(Expect, fileBox);
        openWithPickedFile(screen);
        auto *action = part<QPushButton>(m_parts.action);
        auto *pick = part<QPushButton>(m_parts.pick);
        startRead();
        QVERIFY(m_screen->isReading());
        const QString waitingText = part<QLabel>(m_parts.status)->text();
        QVERIFY(!action->isEnabled() && !pick->isEnabled());
        QVERIFY(part<QPushButton>(QStringLiteral("cmdSalir"))->isEnabled());
        m_screen->chooseFile(m_f->file(QStringLiteral("otro.txt")));
        QMimeData dropped;
        dropped.setUrls({ QUrl::fromLocalFile(m_path) });
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_screen, &enter);
        QVERIFY(!enter.isAccepted());
        runUntilReadEnds();

        QVERIFY(action->isEnabled() && pick->isEnabled());
        QCOMPARE(m_f->filesInFolder(), folder);
        QCOMPARE(part<QLabel>(m_parts.status)->text(), status);
        const auto &shown = m_f->test.messages.shown;
        QCOMPARE(shown.size(), boxes.size());
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            QCOMPARE(shown.at(i).text, boxes.at(i));
            QCOMPARE(shown.at(i).statusWhileOpen, waitingText);
        }
        QCOMPARE(textOf(m_parts.fileBox), fileBox(m_path));
    }

    // The bar sits in the screen's free space.
    void progressBarPlace_data()
    {
        QTest::addColumn<Which>("screen");
        QTest::addColumn<BarPlace>("place");
        QTest::newRow("generation") << Which::Generation << BarPlace::LevelWithStatus;
        QTest::newRow("verification") << Which::Verification << BarPlace::LevelWithStatus;
        QTest::newRow("query") << Which::Query << BarPlace::UnderDigest;
    }
    void progressBarPlace()
    {
        QFETCH(Which, screen);
        QFETCH(BarPlace, place);
        showTheBar(screen);
        const QRect taken(bar()->mapTo(m_screen, QPoint()), bar()->size());
        QVERIFY(m_screen->rect().contains(taken));
        for (QWidget *other : m_screen->findChildren<QWidget *>()) {
            if (other == bar() || !other->isVisible() || other->isAncestorOf(bar())
                || bar()->isAncestorOf(other))
                continue;
            QRect its(other->mapTo(m_screen, QPoint()), other->size());
            // A label takes only the room of its text.
            if (auto *label = qobject_cast<QLabel *>(other); label && !label->text().isEmpty())
                its.setWidth(label->fontMetrics().horizontalAdvance(label->text()));
            else if (label)
                continue;
            QVERIFY2(!taken.intersects(its),
                qPrintable(other->objectName() + QStringLiteral(" under the progress bar")));
        }
        switch (place) {
        case BarPlace::LevelWithStatus:
            QCOMPARE(bar()->geometry().center().y(), part<QLabel>(m_parts.status)->geometry().center().y());
            break;
        case BarPlace::UnderDigest:
            QVERIFY(taken.top() >= part<QLineEdit>(QStringLiteral("txtHash"))->mapTo(m_screen, QPoint()).y());
            break;
        }
        runUntilReadEnds();
    }

    // The bar tells screen readers what it is.
    void progressBarIsNamed_data() { addScreenRows(); }
    void progressBarIsNamed()
    {
        QFETCH(Which, screen);
        showTheBar(screen);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(bar());
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::ProgressBar);
        QVERIFY(!accessible->text(QAccessible::Name).isEmpty());
        QVERIFY(!accessible->text(QAccessible::Description).isEmpty());
        runUntilReadEnds();
    }

    // Space and Enter on the action button start the read; more of them during it fall on no button
    // (neither "Salir" nor any other), so the read goes on; the focus waits on the bar once it shows
    // and is back on the button at the end.
    void keysDuringTheReadKeepIt_data()
    {
        QTest::addColumn<Which>("screen");
        QTest::addColumn<int>("key");
        for (const Which screen : AllScreens) {
            QTest::addRow("%s, Space", partsOf(screen).name) << screen << int(Qt::Key_Space);
            QTest::addRow("%s, Enter", partsOf(screen).name) << screen << int(Qt::Key_Return);
        }
    }
    void keysDuringTheReadKeepIt()
    {
        QFETCH(Which, screen);
        QFETCH(int, key);
        openWithPickedFile(screen);
        auto *action = part<QPushButton>(m_parts.action);
        m_f->test.dialogs.answers = { m_path };
        m_screen->activateWindow();
        action->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), action);
        QTest::keyClick(action, Qt::Key(key));
        QVERIFY(m_screen->isReading());
        const auto pressAgain = [&] {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QVERIFY2(!qobject_cast<QPushButton *>(focused), qPrintable(focused->objectName()));
            QTest::keyClick(focused, Qt::Key(key));
            QVERIFY(m_screen && m_screen->isReading());
        };
        pressAgain();
        QTRY_VERIFY(bar()->isVisible());
        QCOMPARE(QApplication::focusWidget(), bar());
        pressAgain();
        runUntilReadEnds();
        QVERIFY(m_f->menu->currentScreen());
        QCOMPARE(QApplication::focusWidget(), action);
        QCOMPARE(m_chunks.load(), Chunks);
    }

    // Escape, pressed in a text box (the hardest place for the screen to hear it from), cancels the read
    // and the screen stays, ready for another.
    void escapeCancelsTheRead_data()
    {
        QTest::addColumn<Which>("screen");
        QTest::addColumn<Expect>("fileBox");
        QTest::newRow("generation, Escape") << Which::Generation << ThePath;
        QTest::newRow("verification, Escape") << Which::Verification << ThePath;
        QTest::newRow("query, Escape") << Which::Query << is(QString());
    }
    void escapeCancelsTheRead()
    {
        QFETCH(Which, screen);
        QFETCH(Expect, fileBox);
        stopARead(screen, [](Screen *on, const ScreenParts &parts) {
            QTest::keyClick(control<QLineEdit>(on, parts.fileBox), Qt::Key_Escape);
        });
        QVERIFY(m_screen && m_screen->isVisible());
        QCOMPARE(part<QLabel>(m_parts.status)->text(), QStringLiteral("Operación cancelada"));
        QVERIFY(bar()->isHidden());
        QVERIFY(part<QPushButton>(m_parts.action)->isEnabled());
        QCOMPARE(textOf(m_parts.fileBox), fileBox(m_path));
    }

    // "Salir" and closing the screen stop the read and unload the screen; the menu is back.
    void leavingStopsTheRead_data()
    {
        const StopStep salir = [](Screen *on, const ScreenParts &) {
            QTest::mouseClick(control<QPushButton>(on, QStringLiteral("cmdSalir")), Qt::LeftButton);
        };
        const StopStep close = [](Screen *on, const ScreenParts &) { QVERIFY(!on->close()); };
        QTest::addColumn<Which>("screen");
        QTest::addColumn<StopStep>("stop");
        for (const Which screen : AllScreens) {
            QTest::addRow("%s, Salir", partsOf(screen).name) << screen << salir;
            QTest::addRow("%s, close", partsOf(screen).name) << screen << close;
        }
    }
    void leavingStopsTheRead()
    {
        QFETCH(Which, screen);
        QFETCH(StopStep, stop);
        stopARead(screen, stop);
        flushDeletes();
        QVERIFY(!m_screen);
        QVERIFY(!m_f->menu->currentScreen());
        QCOMPARE(visibleTopLevels(), QList<QWidget *> { m_f->menu.get() });
    }

    // What goes wrong during the read or before the late rename: no rename, numbers given back.
    void failureDuringTheRead_data()
    {
        // A name whose tag is not the digest of the content, so that verification asks to rename.
        const QString otherTag = bigFileName(Which::Verification, QByteArray(32, 'A'));
        const QString aside = QStringLiteral("aparte.bin");
        const QByteArray grown = md5Upper(Content + QByteArray("más"));
        const QByteArray otro = md5Upper("otro");
        const QString genError = QStringLiteral("Error en la Generación del HASH");

        QTest::addColumn<Which>("screen");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Sabotage>("atFifthChunk");
        QTest::addColumn<Sabotage>("whileAsked");
        QTest::addColumn<int>("answer");
        // The boxes' titles and a piece of each one's text; the folder's digests by name; the status
        // label and the file box after.
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<Digests>("folder");
        QTest::addColumn<QString>("status");
        QTest::addColumn<Expect>("fileBox");
        const QStringList error { QStringLiteral("ERROR") };
        const QStringList changed { Changed };
        QTest::newRow("generation, file grows")
            << Which::Generation << "grande.bin" << Grow << Nothing << 0 << error << changed
            << Digests { { "grande.bin", grown } } << genError << ThePath;
        QTest::newRow("generation, file replaced")
            << Which::Generation << "grande.bin" << Replace << Nothing << 0 << error << changed
            << Digests { { "grande.bin", otro }, { aside, Digest } } << genError << ThePath;
        QTest::newRow("generation, file opened for writing")
            << Which::Generation << "grande.bin" << OpenForWriting << Nothing << 0 << error
            << QStringList { OpenedForWriting } << Digests { { "grande.bin", Digest } } << genError
            << ThePath;
        QTest::newRow("verification, file grows")
            << Which::Verification << otherTag << Grow << Nothing << 0 << error << changed
            << Digests { { otherTag, grown } } << "" << ThePath;
        QTest::newRow("verification, file opened for writing")
            << Which::Verification << otherTag << OpenForWriting << Nothing << 0 << error
            << QStringList { OpenedForWriting } << Digests { { otherTag, Digest } } << "" << ThePath;
        QTest::newRow("verification, file replaced before Sí")
            << Which::Verification << otherTag << Nothing << Replace << int(platform::vbYes)
            << QStringList { QStringLiteral("Atención"), QStringLiteral("ERROR") }
            << QStringList { QStringLiteral("Desea cambiarlo?"), ChangedAfter }
            << Digests { { otherTag, otro }, { aside, Digest } } << "" << ThePath;
        QTest::newRow("verification, file opened for writing before Sí")
            << Which::Verification << otherTag << Nothing << OpenForWriting << int(platform::vbYes)
            << QStringList { QStringLiteral("Atención"), QStringLiteral("ERROR") }
            << QStringList { QStringLiteral("Desea cambiarlo?"), OpenedForWriting }
            << Digests { { otherTag, Digest } } << "" << ThePath;
        QTest::newRow("query, file grows")
            << Which::Query << "grande.bin" << Grow << Nothing << 0 << QStringList() << QStringList()
            << Digests { { "grande.bin", grown } } << "" << is(QString());
    }
    void failureDuringTheRead()
    {
        QFETCH(Which, screen);
        QFETCH(QString, name);
        QFETCH(Sabotage, atFifthChunk);
        QFETCH(Sabotage, whileAsked);
        QFETCH(int, answer);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, says);
        QFETCH(Digests, folder);
        QFETCH(QString, status);
        QFETCH(Expect, fileBox);
        openWithPickedFile(screen, name);
        const Paths paths { m_path, m_f->file(QStringLiteral("aparte.bin")) };
        m_onChunk = [=](int chunk) {
            if (chunk == 5)
                atFifthChunk(paths);
        };
        m_f->test.messages.answers = { answer };
        m_f->test.messages.statusProbe = [&] {
            if (m_f->test.messages.shown.isEmpty())
                whileAsked(paths);
            return QString();
        };
        writerFd = -1;
        const auto closeWriter = qScopeGuard([] {
            if (writerFd >= 0)
                ::close(std::exchange(writerFd, -1));
        });
        startRead();
        runUntilReadEnds();
        // A writer is let in at once: the lease was given back.
        if (says.contains(OpenedForWriting))
            QVERIFY(writerFd >= 0);

        const auto &shown = m_f->test.messages.shown;
        QCOMPARE(shown.size(), titles.size());
        for (qsizetype i = 0; i < titles.size(); ++i) {
            QCOMPARE(shown.at(i).title, titles.at(i));
            QVERIFY2(shown.at(i).text.contains(says.at(i)), qPrintable(shown.at(i).text));
        }
        // Names first, as a failed comparison of the maps prints neither.
        QCOMPARE(m_f->filesInFolder(), folder.keys());
        QCOMPARE(digestsInFolder(), folder);
        QCOMPARE(part<QLabel>(m_parts.status)->text(), status);
        QCOMPARE(textOf(m_parts.fileBox), fileBox(m_path));
        QCOMPARE(files().openFileCount(), 0);
        QVERIFY(part<QPushButton>(m_parts.action)->isEnabled());
        QVERIFY(bar()->isHidden());
    }

    // Closing the program mid-read stops the worker and gives every number back.
    void menuDestroyedDuringTheRead()
    {
        openWithPickedFile(Which::Generation);
        startRead();
        m_gate.allow(2);
        QTRY_VERIFY(m_gate.heldAt(2));
        QVERIFY(files().isOpen(1));
        m_f->menu.reset();
        QCOMPARE(files().openFileCount(), 0);
        // The chunk under way, and no more.
        QCOMPARE(m_chunks.load(), 3);
        QCOMPARE(m_f->filesInFolder(), QStringList { QStringLiteral("grande.bin") });
    }
};

QTEST_MAIN(TestScreensAsync)
#include "tst_screens_async.moc"
