#pragma once

// Helpers that tests of every layer share; Qt Core and marbeto_core only, so that the core tests need
// no window system.

#include "platform/DigestServices.h"
#include "platform/FileServices.h"
#include "platform/HashedData.h"
#include "platform/Paths.h"
#include "platform/VbError.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The separator as a text, for rows that expect a lone one.
inline const QString Sep = QString(platform::PathSeparator);

// "/" stands for the separator, so the rows read the same on every system.
inline QString native(const QString &path)
{
    return QString(path).replace(u'/', platform::PathSeparator);
}

// The number of the error that `work` raises; 0 when it raises none.
inline int raisedNumber(const std::function<void()> &work)
{
    try {
        work();
    } catch (const platform::VbError &error) {
        return error.number();
    }
    return 0;
}

// Another program's open of `path` for writing, as it goes when this process holds a read lease on the
// file: the first try (non-blocking, so that it never waits for the lease itself) makes the kernel ask
// for the lease back, and the open goes through once it was given back. The descriptor, or -1 when the
// lease was not given back within 10 s.
inline int openForWritingOnceLet(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    for (int tries = 0; tries < 10000; ++tries) {
        const int fd = ::open(bytes.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != EWOULDBLOCK)
            return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

// Another program that opens a file for writing in the middle of this process's read of it (once its
// first bytes are read, through the read hook) and holds it open until this goes.
class WriterMidRead
{
public:
    explicit WriterMidRead(const QString &path)
    {
        const auto id = platform::identityOf(path, platform::Links::Follow);
        const platform::FileIdentity target = id ? id.value() : platform::FileIdentity {};
        platform::setReadHook([this, path, target](const platform::OpenedFile &file, qint64) {
            if (file.identityAtOpen().sameFile(target) && !m_tried.exchange(true))
                m_fd = openForWritingOnceLet(path);
        });
    }
    ~WriterMidRead()
    {
        platform::setReadHook({});
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WriterMidRead(const WriterMidRead &) = delete;
    WriterMidRead &operator=(const WriterMidRead &) = delete;
    // Whether it came in: it tried, mid-read, and its open went through.
    [[nodiscard]] bool cameIn() const { return m_tried && m_fd >= 0; }

private:
    std::atomic<bool> m_tried { false };
    std::atomic<int> m_fd { -1 };
};

inline QByteArray md5Upper(const QByteArray &content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex().toUpper();
}

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// What the file holds; a text no test writes when it cannot be read, so that a missing file never
// passes for an empty one. An empty path is not handed to QFile, which warns about it.
inline QByteArray readFile(const QString &path)
{
    const QByteArray unreadable("<no se pudo leer>");
    if (path.isEmpty())
        return unreadable;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : unreadable;
}

// The random numbers a test uses. The seed of the run is printed once; MARBETO_TEST_SEED=<seed>
// gives the same numbers again. Each test function and row draws from its own sequence, derived from
// the seed and its name, so one of them can be run again alone on the input it failed on.
inline QRandomGenerator &testRandom()
{
    static const quint32 seed = [] {
        bool given = false;
        const quint32 asked = qEnvironmentVariable("MARBETO_TEST_SEED").toUInt(&given);
        const quint32 chosen = given ? asked : QRandomGenerator::system()->generate();
        qInfo("random inputs from seed %u (MARBETO_TEST_SEED=%u gives them again)", chosen, chosen);
        return chosen;
    }();
    static QByteArray seededFor;
    static QRandomGenerator generator;
    const QByteArray test
        = QByteArray(QTest::currentTestFunction()) + '/' + QByteArray(QTest::currentDataTag());
    if (test != seededFor) {
        seededFor = test;
        generator.seed(seed ^ quint32(qHash(test)));
    }
    return generator;
}

inline QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator &random = testRandom();
    for (qsizetype at = 0; at < size; at += 4) {
        const quint32 word = random.generate();
        std::memcpy(bytes.data() + at, &word, std::size_t(std::min<qsizetype>(4, size - at)));
    }
    return bytes;
}

inline bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Every name in the folder but "." and "..", hidden ones too, sorted.
inline QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Output split into lines, without the empty one after the last line break.
inline QStringList lines(const QByteArray &bytes)
{
    QStringList result = QString::fromUtf8(bytes).split(u'\n');
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// md5sum's digest of each file, upper-cased, in md5sum's own "DIGEST  name" lines; the reference every
// digest of ours is checked against. Empty when md5sum fails.
inline QStringList md5sumLines(const QString &folder, const QStringList &files)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("md5sum"), QStringList { QStringLiteral("--") } + files);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    QStringList result;
    for (const QString &line : lines(process.readAllStandardOutput()))
        result.append(line.left(32).toUpper() + line.mid(32));
    return result;
}

inline QString md5sumOf(const QString &folder, const QString &file)
{
    const QStringList result = md5sumLines(folder, { file });
    return result.size() == 1 ? result.first().left(32) : QString();
}

inline QString md5sumOf(const QString &path)
{
    return md5sumOf(QString(), path);
}

// A hashing component that can be made unavailable, counting the objects it makes.
struct ScriptedHashing
{
    bool available = true;
    int objectsMade = 0;
    // Called each time an object is made, that is when a digest begins.
    std::function<void()> onMake;

    platform::HashedDataFactory factory()
    {
        return [this]() -> std::unique_ptr<platform::HashedData> {
            if (!available)
                throw platform::VbError(platform::CannotCreateComponent);
            ++objectsMade;
            if (onMake)
                onMake();
            return std::make_unique<platform::HashedData>();
        };
    }
};

// A hashing object that counts the bytes handed to it and digests none, for reads where the size read,
// not the digest, is under test: MD5 over gigabytes would cost seconds. Its digest is that of no bytes.
class CountingHashedData : public platform::HashedData
{
public:
    explicit CountingHashedData(qint64 &counted)
        : m_counted(counted)
    { }
    void Hash(QByteArrayView data) override { m_counted += data.size(); }

private:
    qint64 &m_counted;
};

// What the digest routines run on in tests: the process's file table and a scripted hashing component.
struct TestDigestServices
{
    TestDigestServices() = default;
    TestDigestServices(const TestDigestServices &) = delete; // the factory points into this one
    TestDigestServices &operator=(const TestDigestServices &) = delete;

    ScriptedHashing hashing;
    platform::DigestServices services { &platform::FileServices::process(), hashing.factory() };
};
