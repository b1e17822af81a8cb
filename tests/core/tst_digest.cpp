#include "TestSupport.h"

#include "digest/HashArchivo.h"
#include "digest/HashStream.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::FileServices;

namespace {

long peakResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Makes what a row's path should be, on top of what is already there.
using MakeTarget = std::function<void(const QString &target)>;

} // namespace

Q_DECLARE_METATYPE(MakeTarget)

class TestDigest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestDigestServices m_test;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void cleanup()
    {
        QCOMPARE(FileServices::process().openFileCount(), 0);
        m_test.hashing.available = true;
    }

    void digestMatchesReference_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QByteArray everyByte;
        for (int b = 0; b < 256; ++b)
            everyByte.append(char(b));
        QByteArray large(int(digest::ChunkSize) * 2 + 12345, '\0');
        for (int i = 0; i < large.size(); ++i)
            large[i] = char((i * 131) ^ (i >> 9));

        QTest::newRow("empty") << QByteArray() << QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");
        QTest::newRow("small text") << QByteArray("The quick brown fox jumps over the lazy dog")
                                    << QStringLiteral("9E107D9D372BB6826BD81D3542A419D6");
        QTest::newRow("every byte value") << everyByte << QStringLiteral("E2C865DB4162BED963BFAA9EF6AC18F0");
        QTest::newRow("line breaks and NUL")
            << QByteArray("a\r\nb\0c", 6) << QStringLiteral("88B38CA2363AE54BDFE2A0A0CE3DB660");
        QTest::newRow("larger than two chunks")
            << large << QStringLiteral("4E0BAF503282964E03FD647B8987A3DC");
    }
    void digestMatchesReference()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QVERIFY(writeFile(path(QStringLiteral("f.bin")), content));
        const QString first = mdl_general::Hash_Archivo(path(QStringLiteral("f.bin")), m_test.services);
        QCOMPARE(first, expected);
        QCOMPARE(mdl_general::Hash_Archivo(path(QStringLiteral("f.bin")), m_test.services), first);
    }

    void fileNumbersFollowTheRules()
    {
        auto &files = FileServices::process();
        const QString file = path(QStringLiteral("numbers.txt"));
        QVERIFY(writeFile(file, "numbers"));

        // Two calls in a row take the same, lowest number and give it back.
        (void)mdl_general::Hash_Archivo(file, m_test.services);
        QCOMPARE(files.lastOpenedNumber(), 1);
        (void)mdl_general::Hash_Archivo(file, m_test.services);
        QCOMPARE(files.lastOpenedNumber(), 1);
        QCOMPARE(files.openFileCount(), 0);

        // With number 1 held on the same file, the digest reads it under 2 and 1 stays open.
        files.Open(1, file, platform::OpenAccess::Read);
        QCOMPARE(mdl_general::Hash_Archivo(file, m_test.services), QString::fromLatin1(md5Upper("numbers")));
        QCOMPARE(files.lastOpenedNumber(), 2);
        QVERIFY(files.isOpen(1));
        QVERIFY(!files.isOpen(2));
        files.Close(1);
        files.Close(1); // closing a closed number does nothing
    }

    void obtengoHashArchivo()
    {
        const QString file = path(QStringLiteral("held.txt"));
        QVERIFY(writeFile(file, "held"));
        QString digestText = QStringLiteral("before");
        digest::ObtengoHashArchivo(digestText, file, m_test.services);
        QCOMPARE(digestText, QString::fromLatin1(md5Upper("held")));
        QCOMPARE(FileServices::process().openFileCount(), 0);
    }

    void missingFileRaises53AndCreatesNothing()
    {
        const QString missing = path(QStringLiteral("no-such-file.pdf"));
        QString digestText = QStringLiteral("unchanged");
        QCOMPARE(raisedNumber([&] { digest::ObtengoHashArchivo(digestText, missing, m_test.services); }), 53);
        QCOMPARE(raisedNumber([&] { (void)mdl_general::Hash_Archivo(missing, m_test.services); }), 53);
        QCOMPARE(digestText, QStringLiteral("unchanged"));
        QVERIFY(!QFile::exists(missing));
        QCOMPARE(FileServices::process().openFileCount(), 0);
    }

    void unavailableComponentFailsBeforeAnyOpen()
    {
        const QString file = path(QStringLiteral("c.txt"));
        QVERIFY(writeFile(file, "c"));
        m_test.hashing.available = false;
        const int opensBefore = FileServices::process().opensSoFar();
        QCOMPARE(raisedNumber([&] { (void)mdl_general::Hash_Archivo(file, m_test.services); }), 429);
        QCOMPARE(FileServices::process().opensSoFar(), opensBefore);

        // Through the verification's routine the failure comes while number 1 is held: the number is
        // given back all the same.
        QString digestText;
        QCOMPARE(raisedNumber([&] { digest::ObtengoHashArchivo(digestText, file, m_test.services); }), 429);
        QVERIFY(!FileServices::process().isOpen(1));
    }

    // A number leased to a read cannot be closed under it: the read goes on to its end, and the number
    // goes back when the lease ends. A lease ended by an exception gives its number back too.
    void leasesGiveTheirNumbersBack()
    {
        auto &files = FileServices::process();
        const QString file = path(QStringLiteral("lease.txt"));
        QVERIFY(writeFile(file, QByteArray(3 << 20, 'l')));
        {
            platform::FileLease lease = files.lease(file, platform::OpenAccess::Read);
            QCOMPARE(lease.number(), 1);
            lease.holdForRead();
            const std::shared_ptr<const platform::OpenedFile> shared = lease.shared();
            std::atomic<bool> closed { false };
            platform::Status read;
            auto hashed = digest::newMd5(m_test.services.createHashedData);
            std::thread reader([&] {
                while (!closed)
                    std::this_thread::yield();
                read = digest::hashOpenedFile(*shared, *hashed);
            });
            files.Close(1); // refused: a read holds it
            closed = true;
            reader.join();
            QVERIFY(files.isOpen(1));
            QVERIFY(!read);
            QCOMPARE(hashed->Value(), QString::fromLatin1(md5Upper(QByteArray(3 << 20, 'l'))));
        }
        QVERIFY(!files.isOpen(1));

        struct Thrown
        {
        };
        try {
            const platform::FileLease lease = files.lease(file, platform::OpenAccess::Read);
            QVERIFY(files.isOpen(lease.number()));
            throw Thrown {};
        } catch (const Thrown &) { }
        QCOMPARE(files.openFileCount(), 0);
    }

    void nonRegularFilesAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<MakeTarget>("make");
        QTest::addColumn<int>("number");
        const MakeTarget alreadyThere = [](const QString &) {};
        const MakeTarget pipe = [](const QString &target) { QVERIFY(makeFifo(target)); };
        // The bound name stays a socket in the folder once the descriptor is closed.
        const MakeTarget socket = [](const QString &target) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(target);
            QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
            std::copy(name.begin(), name.end(), address.sun_path);
            const int bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
            ::close(fd);
            QCOMPARE(bound, 0);
        };
        QTest::newRow("folder") << m_dir.path() << alreadyThere << 75;
        QTest::newRow("named pipe") << path(QStringLiteral("pipe")) << pipe << 75;
        QTest::newRow("socket") << path(QStringLiteral("sock")) << socket << 75;
        QTest::newRow("device") << QStringLiteral("/dev/null") << alreadyThere << 75;
        QTest::newRow("empty path") << QString() << alreadyThere << 53;
    }
    void nonRegularFilesAreRefusedAtOnce()
    {
        QFETCH(QString, target);
        QFETCH(MakeTarget, make);
        QFETCH(int, number);
        make(target);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(raisedNumber([&] { (void)mdl_general::Hash_Archivo(target, m_test.services); }), number);
    }

    void unreadableFileGivesAccessError()
    {
        const QString file = path(QStringLiteral("locked.txt"));
        QVERIFY(writeFile(file, "secret"));
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        const auto digestNumber
            = [&] { return raisedNumber([&] { (void)mdl_general::Hash_Archivo(file, m_test.services); }); };
        if (::geteuid() != 0) {
            QCOMPARE(digestNumber(), 70);
        } else {
            // Root reads every file: try it as nobody, in a child process, through a folder nobody may enter.
            QVERIFY(QFile::setPermissions(m_dir.path(),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                    | QFileDevice::ExeOther));
            const pid_t child = ::fork();
            if (child == 0) {
                const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
                ::_exit(dropped ? digestNumber() : 255);
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 70);
        }
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readFile(file), QByteArray("secret"));
    }

    void readOnlyFileIsDigested()
    {
        const QString file = path(QStringLiteral("ro.txt"));
        QVERIFY(writeFile(file, "read only"));
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
        QCOMPARE(
            mdl_general::Hash_Archivo(file, m_test.services), QString::fromLatin1(md5Upper("read only")));
    }

    // Sizes past 4 GiB are counted in 64 bits by every look at a file: a sparse file, whose size and
    // not its content is what is checked, so nothing is read.
    void sizesPast4GibAreWhole()
    {
        const qint64 size = (qint64(5) << 30) + 3;
        const QString file = path(QStringLiteral("sparse.bin"));
        {
            QFile sparse(file);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.resize(size));
        }
        QCOMPARE(platform::FileLen(file), size);
        const auto identity = platform::identityOf(file, platform::Links::Follow);
        QVERIFY(identity.ok());
        QCOMPARE(identity->size, size);
        const auto opened = platform::OpenedFile::open(file, platform::OpenedFile::Access::Read);
        QVERIFY(opened.ok());
        QCOMPARE(opened.value()->identityAtOpen().size, size);
    }

    // A file many times the size of a read is read to its last byte in memory that does not grow with
    // it. The hashing object only counts: what is tested is the reading, not the digest.
    void largeFileReadWholeInBoundedMemory()
    {
        const qint64 size = (qint64(256) << 20) + 7;
        const QString file = path(QStringLiteral("sparse.bin"));
        {
            QFile sparse(file);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.resize(size));
        }
        qint64 counted = 0;
        const platform::DigestServices counting { &FileServices::process(),
            [&counted] { return std::make_unique<CountingHashedData>(counted); } };
        const long peakBefore = peakResidentKiB();
        QCOMPARE(mdl_general::Hash_Archivo(file, counting), QString::fromLatin1(md5Upper(QByteArray())));
        QCOMPARE(counted, size);
        QVERIFY2(peakResidentKiB() - peakBefore < 16 * 1024, "memory grew with the file");
    }

    // MD5 ends with the length in bits: past 4 GiB a 32-bit count of bytes would wrap. Fed from memory
    // straight into the hashing object, as a file's read feeds it, a chunk at a time.
    void digestPast4Gib()
    {
        const auto hashed = digest::newMd5(platform::realHashedDataFactory());
        const QByteArray zeros(int(digest::ChunkSize), '\0');
        for (qint64 fed = 0; fed < (qint64(4) << 30); fed += zeros.size())
            hashed->Hash(zeros);
        hashed->Hash(QByteArrayView(zeros.constData(), 1));
        // MD5 of 4 GiB and one byte of zeros, as md5sum gives it.
        QCOMPARE(hashed->Value(), QStringLiteral("F18C798FF5D450DFE4D3ACDC12B621FF"));
    }
};

QTEST_GUILESS_MAIN(TestDigest)
#include "tst_digest.moc"
