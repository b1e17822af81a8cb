// Lines from what the person named (a file, a FIFO, standard input), cut where they are too long, with
// waits that can be given up; and the whole of a small file.
#include "platform/LineReader.h"
#include "platform/RawPath.h"
#include "platform/SystemErrors.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestLineReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A file's lines, without their line feeds; a last line without one still counts, and a line longer
    // than the limit comes cut and marked, its rest skipped up to the next line.
    void linesOfAFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<QByteArray>>("lines"); // a "!" ahead: cut as too long
        QTest::newRow("empty") << QByteArray() << QList<QByteArray> {};
        QTest::newRow("plain") << QByteArray("uno\ndos\n") << QList<QByteArray> { "uno", "dos" };
        QTest::newRow("no line feed at the end")
            << QByteArray("uno\ndos") << QList<QByteArray> { "uno", "dos" };
        QTest::newRow("empty lines and a carriage return")
            << QByteArray("\nuno\r\n\n") << QList<QByteArray> { "", "uno\r", "" };
        QTest::newRow("exactly the limit")
            << QByteArray("0123456789\nx\n") << QList<QByteArray> { "0123456789", "x" };
        QTest::newRow("one past the limit")
            << QByteArray("0123456789A\nx\n") << QList<QByteArray> { "!0123456789", "x" };
        QTest::newRow("far past the limit, across reads")
            << (QByteArray(200000, 'a') + "\nx\n") << QList<QByteArray> { "!aaaaaaaaaa", "x" };
        QTest::newRow("too long at the end")
            << QByteArray("x\n0123456789AB") << QList<QByteArray> { "x", "!0123456789" };
    }
    void linesOfAFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<QByteArray>, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lista.md5"));
        QVERIFY(writeFile(path, content));
        auto opened = platform::LineReader::open(path);
        QVERIFY(opened);
        platform::LineReader &reader = *opened.value();
        QVERIFY(reader.isFile());
        QList<QByteArray> got;
        while (const auto line = reader.next(10))
            got.append(line->tooLong ? '!' + line->bytes : line->bytes);
        QCOMPARE(got, lines);
        QVERIFY(!reader.stalled());
        QVERIFY(!reader.failure());
    }

    // Only a folder is refused; a name that holds NUL names nothing.
    void whatCannotBeRead()
    {
        QTemporaryDir dir;
        const auto folder = platform::LineReader::open(dir.path());
        QVERIFY(!folder);
        QCOMPARE(folder.failure().reason, QStringLiteral("es una carpeta, no un archivo"));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("a")), "uno\n"));
        const auto cut = platform::LineReader::open(dir.filePath(QStringLiteral("a")) + QChar(u'\0') + u'b');
        QVERIFY(!cut);
        QCOMPARE(cut.failure().number, 53);
        const auto missing = platform::LineReader::open(dir.filePath(QStringLiteral("b")));
        QVERIFY(!missing);
        QCOMPARE(missing.failure().number, 53);
    }

    // Lines from a FIFO: the open does not wait for a writer, a pause gives what came with stalled()
    // set and keeps a half line for later, and a stop ends the wait with no failure.
    void linesFromAFifo()
    {
        QTemporaryDir dir;
        const QByteArray fifo = platform::encodePath(dir.filePath(QStringLiteral("lista.md5")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        auto opened = platform::LineReader::open(
            dir.filePath(QStringLiteral("lista.md5")), { std::chrono::milliseconds(0), {} });
        QVERIFY(opened);
        platform::LineReader &reader = *opened.value();
        QVERIFY(!reader.next(100));
        QVERIFY(reader.stalled()); // no writer yet is a pause, not the end
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(writer >= 0);
        QCOMPARE(::write(writer, "uno\ndo", 6), 6);
        QCOMPARE(reader.next(100)->bytes, QByteArray("uno"));
        QVERIFY(!reader.next(100));
        QVERIFY(reader.stalled());
        QCOMPARE(::write(writer, "s\n", 2), 2);
        QCOMPARE(reader.next(100)->bytes, QByteArray("dos"));
        QCOMPARE(::close(writer), 0);
        QVERIFY(!reader.next(100));
        QVERIFY(!reader.stalled());
        QVERIFY(!reader.failure());

        bool stop = false;
        auto waiting = platform::LineReader::open(dir.filePath(QStringLiteral("lista.md5")),
            { std::chrono::milliseconds(-1), [&] { return stop; } });
        QVERIFY(waiting);
        stop = true;
        QVERIFY(!waiting.value()->next(100));
        QVERIFY(!waiting.value()->stalled());
        QVERIFY(!waiting.value()->failure());
    }

    // A small file is read whole; anything but a regular file is refused without waiting on it.
    void smallFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lista.md5"));
        const QByteArray content = QByteArray("uno\n") + QByteArray(100000, 'x');
        QVERIFY(writeFile(path, content));
        const auto read = platform::readSmallFile(path);
        QVERIFY(read);
        QCOMPARE(read.value(), content);
        const QString fifo = dir.filePath(QStringLiteral("tubo"));
        QCOMPARE(::mkfifo(platform::encodePath(fifo).constData(), 0600), 0);
        const auto refused = platform::readSmallFile(fifo);
        QVERIFY(!refused);
        QCOMPARE(refused.failure().reason, platform::notRegularFile().reason);
    }
};

QTEST_GUILESS_MAIN(TestLineReader)
#include "tst_line_reader.moc"
