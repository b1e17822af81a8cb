// The core's rules for names and files: byte-exact paths, what counts as a tag, a dialog's text found
// again on disk, and Spanish reasons for system errors.
#include "naming/TaggedName.h"
#include "platform/FileSystem.h"
#include "platform/RawPath.h"
#include "platform/VbError.h"

#include "TestSupport.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool touch(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

const QString Digest = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

} // namespace

class TestFileRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pathBytesComeBackExactly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QByteArray("informe.pdf");
        QTest::newRow("utf-8") << QByteArray("informaci\xc3\xb3n \xf0\x9f\x93\x84.pdf");
        QTest::newRow("latin-1") << QByteArray("inf\xf3rme.pdf");
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf"
                                                      "b");
        QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80z");
        QTest::newRow("cut sequence at the end") << QByteArray("euro\xe2\x82");
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("replacement character itself") << QByteArray("inf\xef\xbf\xbdrme.pdf");
    }

    void pathBytesComeBackExactly()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(platform::encodePath(platform::decodePath(bytes)), bytes);
        // Valid UTF-8 reads as the text it is.
        if (QString::fromUtf8(bytes).toUtf8() == bytes)
            QCOMPARE(platform::decodePath(bytes), QString::fromUtf8(bytes));
    }

    void whatCountsAsATag_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<QString>("plainName");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("extension");
        QTest::newRow("tagged") << QStringLiteral("informe_%1.pdf").arg(Digest) << true
                                << QStringLiteral("informe") << Digest << QStringLiteral(".pdf");
        QTest::newRow("lower-case digest")
            << QStringLiteral("informe_%1.pdf").arg(Digest.toLower()) << true << QStringLiteral("informe")
            << Digest.toLower() << QStringLiteral(".pdf");
        QTest::newRow("digest alone") << QStringLiteral("%1.tar.gz").arg(Digest) << true << QString()
                                      << Digest << QStringLiteral(".tar.gz");
        QTest::newRow("descriptive name of 32 characters")
            << QStringLiteral("Acta de la reunión del consejo 2024.docx") << false << QString() << QString()
            << QString();
        QTest::newRow("one letter past F") << QStringLiteral("x_0123456789ABCDEF0123456789ABCDEG.pdf")
                                           << false << QString() << QString() << QString();
        QTest::newRow("no dot") << QStringLiteral("informe_%1").arg(Digest) << false << QString() << QString()
                                << QString();
        QTest::newRow("digest after the first dot")
            << QStringLiteral("a.b_%1.pdf").arg(Digest) << false << QString() << QString() << QString();
        QTest::newRow("short stem") << QStringLiteral("corto.txt") << false << QString() << QString()
                                    << QString();
    }

    void whatCountsAsATag()
    {
        QFETCH(QString, name);
        QFETCH(bool, tagged);
        QFETCH(QString, plainName);
        QFETCH(QString, digest);
        QFETCH(QString, extension);
        const auto tag = naming::readTag(name);
        QCOMPARE(tag.has_value(), tagged);
        if (!tag)
            return;
        QCOMPARE(tag->plainName, plainName);
        QCOMPARE(tag->digest, digest);
        QCOMPARE(tag->extension, extension);
    }

    // The bulk modes take only what generation writes; the screens' wider reading stays as it was.
    void bulkModesTakeOnlyGeneratedTags_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("screensTagged");
        QTest::addColumn<bool>("bulkTagged");
        const QString sha256 = QString(Digest + Digest).toLower();
        const QString fortyHex = Digest + Digest.left(8);
        QTest::newRow("generated") << QStringLiteral("informe_%1.pdf").arg(Digest) << true << true;
        QTest::newRow("generated from a stem ending in _")
            << QStringLiteral("informe__%1.pdf").arg(Digest) << true << true;
        QTest::newRow("hidden name tagged") << QStringLiteral("_%1.gitignore").arg(Digest) << true << true;
        QTest::newRow("digest alone") << QStringLiteral("%1.tar.gz").arg(Digest) << true << false;
        QTest::newRow("no underscore") << QStringLiteral("informe%1.pdf").arg(Digest) << true << false;
        QTest::newRow("hyphen") << QStringLiteral("informe-%1.pdf").arg(Digest) << true << false;
        QTest::newRow("sha256 image") << QStringLiteral("img-%1.iso").arg(sha256) << true << false;
        QTest::newRow("sha256 after underscore") << QStringLiteral("img_%1.iso").arg(sha256) << true << false;
        QTest::newRow("git pack") << QStringLiteral("pack-%1.pack").arg(fortyHex.toLower()) << true << false;
        QTest::newRow("31 digits after underscore")
            << QStringLiteral("informe_%1.pdf").arg(Digest.left(31)) << false << false;
        QTest::newRow("no dot") << QStringLiteral("informe_%1").arg(Digest) << false << false;
    }

    void bulkModesTakeOnlyGeneratedTags()
    {
        QFETCH(QString, name);
        QFETCH(bool, screensTagged);
        QFETCH(bool, bulkTagged);
        QCOMPARE(naming::readTag(name).has_value(), screensTagged);
        const auto bulk = naming::readGeneratedTag(name);
        QCOMPARE(bulk.has_value(), bulkTagged);
        if (bulk) {
            const auto wide = naming::readTag(name);
            QCOMPARE(bulk->digest, wide->digest);
            QCOMPARE(bulk->plainName, wide->plainName);
            QCOMPARE(bulk->extension, wide->extension);
        }
    }

    // What the open-file dialog hands back is found again on disk by its bytes, and never guessed.
    void dialogTextFindsTheFile()
    {
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        const QString shown = dir.path() + QStringLiteral("/inf\uFFFDrme.pdf");

        QCOMPARE(platform::resolveShownPath(shown).failure().number, int(platform::FileNotFound));

        QVERIFY(touch(root + "/inf\xf3rme.pdf"));
        const auto one = platform::resolveShownPath(shown);
        QVERIFY(one.ok());
        QCOMPARE(platform::encodePath(one.value()), root + "/inf\xf3rme.pdf");

        QVERIFY(touch(root + "/inf\xef\xbf\xbdrme.pdf"));
        const auto two = platform::resolveShownPath(shown);
        QVERIFY(!two.ok());
        QCOMPARE(two.failure().number, int(platform::PathAccess));
        QVERIFY(two.failure().description.contains(QStringLiteral("hay 2 archivos")));

        // Text that holds no U+FFFD is the name itself.
        const QString plain = dir.path() + QStringLiteral("/informe.pdf");
        QCOMPARE(platform::resolveShownPath(plain).value(), plain);
        ::unlink((root + "/inf\xf3rme.pdf").constData());
        ::unlink((root + "/inf\xef\xbf\xbdrme.pdf").constData());
    }

    // A folder lists in the order of its names' bytes, unsigned, shorter first on a common start: around
    // the eighth byte and its multiples, with bytes that are not UTF-8, and in folders large enough to be
    // sorted a byte at a time, where many names share long starts.
    void folderListsInByteOrder_data()
    {
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::newRow("few") << QList<QByteArray> { "a", "ab", "abcdefg", "abcdefgh", "abcdefgh0",
            "abcdefgh\xff", "abcdefgg\xff", "abcdefgha", "abcdefghab", "abcdefgi", "B", "\xc3\xa1", "\xff",
            "\x7f", "informe_1.pdf", "informe_10.pdf", "informe_2.pdf", "0123456789ABCDEF0123456789ABCDEF",
            "0123456789ABCDEF0123456789ABCDEE", QByteArray(255, 'z'), QByteArray(254, 'z') };
        const QList<QByteArray> starts = { "", "IMG_2024", "IMG_20240101_", "IMG_20240101_1234", "abcdefgh",
            "abcdefghabcdefgh", "z", "\xc3\xa1", "\xff\xfe" };
        QSet<QByteArray> many;
        QRandomGenerator &random = testRandom();
        while (many.size() < 700) {
            QByteArray name = starts.at(random.bounded(qsizetype(starts.size())));
            const int more = random.bounded(name.isEmpty() ? 1 : 0, 20);
            for (int i = 0; i < more; ++i) {
                // Mostly a few letters, so that names meet; now and then any byte a name may hold.
                const char c
                    = random.bounded(4) == 0 ? char(random.bounded(1, 256)) : "0189az"[random.bounded(6)];
                name.append(c == '/' ? 'x' : c);
            }
            if (name != "." && name != ".." && name != "abcdefgh1") // that one becomes a folder below
                many.insert(name);
        }
        QTest::newRow("many") << QList<QByteArray>(many.begin(), many.end());
    }

    void folderListsInByteOrder()
    {
        QFETCH(QList<QByteArray>, names);
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        for (const QByteArray &name : std::as_const(names))
            QVERIFY2(touch(root + '/' + name), name.toHex().constData());
        QVERIFY(::mkdir((root + "/abcdefgh1").constData(), 0755) == 0);
        names.append("abcdefgh1");
        std::sort(names.begin(), names.end(), [](const QByteArray &a, const QByteArray &b) {
            return std::string_view(a.constData(), a.size()) < std::string_view(b.constData(), b.size());
        });
        const auto listed = platform::listFolder(dir.path());
        QVERIFY(listed.ok());
        QList<QByteArray> got;
        for (const platform::FolderEntry &entry : listed.value())
            got.append(platform::encodePath(entry.name));
        QCOMPARE(got, names);
        QCOMPARE(listed.value()[std::size_t(names.indexOf("abcdefgh1"))].kind, platform::FileKind::Folder);
    }

    // The windows keep their numbered texts; every errno also carries the system's reason on its own.
    void systemErrorsInSpanish_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("reason");
        const QString access = QStringLiteral("Error de acceso a la ruta o el archivo: ");
        const auto row
            = [&](const char *name, int err, int number, const QString &description, const QString &reason) {
                  QTest::newRow(name) << err << number << description << reason;
              };
        row("ENOENT", ENOENT, 53, QStringLiteral("No se encontró el archivo"),
            QStringLiteral("no existe el archivo o la carpeta"));
        row("ENOTDIR", ENOTDIR, 53, QStringLiteral("No se encontró el archivo"),
            QStringLiteral("una parte de la ruta no es una carpeta"));
        row("EACCES", EACCES, 70, QStringLiteral("Permiso denegado"), QStringLiteral("permiso denegado"));
        row("EPERM", EPERM, 70, QStringLiteral("Permiso denegado"), QStringLiteral("operación no permitida"));
        row("ENAMETOOLONG", ENAMETOOLONG, 52, QStringLiteral("Nombre o número de archivo incorrecto"),
            QStringLiteral("el nombre es demasiado largo"));
        row("EEXIST", EEXIST, 58, QStringLiteral("El archivo ya existe"),
            QStringLiteral("el archivo ya existe"));
        row("ENOMEM", ENOMEM, 7, QStringLiteral("Memoria insuficiente"),
            QStringLiteral("no hay memoria suficiente"));
        row("EMFILE", EMFILE, 67, QStringLiteral("Demasiados archivos: hay demasiados archivos abiertos"),
            QStringLiteral("hay demasiados archivos abiertos"));
        row("ENXIO", ENXIO, 75, access + QStringLiteral("no hay dispositivo ni programa al otro lado"),
            QStringLiteral("no hay dispositivo ni programa al otro lado"));
        row("ELOOP", ELOOP, 75, access + QStringLiteral("demasiados enlaces simbólicos seguidos"),
            QStringLiteral("demasiados enlaces simbólicos seguidos"));
        row("EISDIR", EISDIR, 75, access + QStringLiteral("es una carpeta, no un archivo"),
            QStringLiteral("es una carpeta, no un archivo"));
        row("ENOSPC", ENOSPC, 75, access + QStringLiteral("no queda espacio en el disco"),
            QStringLiteral("no queda espacio en el disco"));
        row("EROFS", EROFS, 70, QStringLiteral("Permiso denegado: el sistema de archivos es de solo lectura"),
            QStringLiteral("el sistema de archivos es de solo lectura"));
        row("EXDEV", EXDEV, 75, access + QStringLiteral("el destino está en otro sistema de archivos"),
            QStringLiteral("el destino está en otro sistema de archivos"));
        row("EBUSY", EBUSY, 75, access + QStringLiteral("el archivo o el dispositivo está ocupado"),
            QStringLiteral("el archivo o el dispositivo está ocupado"));
        row("ETXTBSY", ETXTBSY, 70,
            QStringLiteral("Permiso denegado: el archivo es un programa que se está ejecutando"),
            QStringLiteral("el archivo es un programa que se está ejecutando"));
        row("unknown", 9999, 75, access + QStringLiteral("error del sistema número 9999"),
            QStringLiteral("error del sistema número 9999"));
    }

    void systemErrorsInSpanish()
    {
        QFETCH(int, err);
        QFETCH(int, number);
        QFETCH(QString, description);
        QFETCH(QString, reason);
        const platform::Failure failure = platform::failureFromErrno(err);
        QCOMPARE(failure.number, number);
        QCOMPARE(failure.description, description);
        QCOMPARE(failure.reason, reason);
    }

    // Failures the file rules find themselves carry their reason too.
    void ownFailuresCarryTheirReason()
    {
        const QString access = QStringLiteral("Error de acceso a la ruta o el archivo: ");
        for (const auto &[failure, reason] : { std::pair { platform::changedWhileReading(),
                                                   QStringLiteral("el archivo cambió mientras se leía") },
                 std::pair {
                     platform::changedAfterReading(), QStringLiteral("el archivo cambió después de leerlo") },
                 std::pair { platform::openForWriting(),
                     QStringLiteral("otro programa lo tiene abierto para escribir") },
                 std::pair { platform::openedForWritingWhileReading(),
                     QStringLiteral("otro programa lo abrió para escribir mientras se leía") },
                 std::pair { platform::keepsChanging(), QStringLiteral("el archivo está cambiando") },
                 std::pair { platform::notRegularFile(),
                     QStringLiteral("no es un archivo común (carpeta, tubería, socket o dispositivo)") } }) {
            QCOMPARE(failure.number, 75);
            QCOMPARE(failure.reason, reason);
            QCOMPARE(failure.description, access + reason);
        }
    }

    // A NUL byte cuts a name short in every system call: such a path names no file at all, not the file
    // its first part names.
    void nulInAPathNamesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("a");
        QTest::newRow("not plain") << QStringLiteral("añejo");
    }
    void nulInAPathNamesNothing()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(touch(platform::encodePath(dir.filePath(name))));
        const QString cut = dir.filePath(name) + QChar(u'\0') + QStringLiteral("b");
        const auto id = platform::identityOf(cut, platform::Links::Follow);
        QVERIFY(id);
        QCOMPARE(id->kind, platform::FileKind::Missing);
        const auto opened = platform::OpenedFile::open(cut, platform::OpenedFile::Access::Read);
        QVERIFY(!opened);
        QCOMPARE(opened.failure().number, 53);
        const auto lines = platform::LineReader::open(cut);
        QVERIFY(!lines);
        QCOMPARE(lines.failure().number, 53);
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

    // A file replaced whole is either all new or as it was, with its permissions either way, and
    // nothing left beside it. Failures come through the write seam.
    void replacedWholeOrNotAtAll_data()
    {
        QTest::addColumn<bool>("oldExists");
        QTest::addColumn<long>("failAfter"); // bytes the disk takes before failing; -1 never fails
        QTest::addColumn<int>("error"); // 0: the failing write takes nothing and says nothing
        QTest::addColumn<QString>("reason");
        QTest::newRow("saved over the old") << true << -1L << 0 << QString();
        QTest::newRow("saved new") << false << -1L << 0 << QString();
        QTest::newRow("full midway over the old")
            << true << 5L << ENOSPC << QStringLiteral("no queda espacio en el disco");
        QTest::newRow("full midway, new")
            << false << 5L << ENOSPC << QStringLiteral("no queda espacio en el disco");
        QTest::newRow("read-only device")
            << true << 0L << EROFS << QStringLiteral("el sistema de archivos es de solo lectura");
        QTest::newRow("a write that takes nothing")
            << true << 0L << 0 << QStringLiteral("no queda espacio en el disco");
    }
    void replacedWholeOrNotAtAll()
    {
        QFETCH(bool, oldExists);
        QFETCH(long, failAfter);
        QFETCH(int, error);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lista.md5"));
        const QByteArray old = "viejo\n";
        QByteArray fresh;
        for (int i = 0; i < 2000; ++i)
            fresh += "nueva línea\n";
        if (oldExists) {
            QVERIFY(writeFile(path, old));
            QCOMPARE(::chmod(platform::encodePath(path).constData(), 0640), 0);
        }
        long taken = 0;
        const platform::WriteCall write = [&](int fd, const char *data, std::size_t size) -> long {
            if (failAfter >= 0 && taken + long(size) > failAfter) {
                // What fits goes first, as a disk that fills does; then the failure.
                if (taken < failAfter) {
                    const long part = ::write(fd, data, std::size_t(failAfter - taken));
                    taken += part;
                    return part;
                }
                errno = error;
                return error ? -1 : 0;
            }
            const long wrote = ::write(fd, data, size);
            taken += wrote;
            return wrote;
        };
        const platform::Status status = platform::replaceWholeFile(path, fresh, write);
        QCOMPARE(status ? status->reason : QString(), reason);
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        const bool kept = !reason.isEmpty();
        QCOMPARE(left, (kept && !oldExists) ? QStringList() : QStringList { QStringLiteral("lista.md5") });
        if (kept && !oldExists)
            return;
        QCOMPARE(readFile(path), kept ? old : fresh);
        struct stat st
        {
        };
        QCOMPARE(::stat(platform::encodePath(path).constData(), &st), 0);
        if (oldExists)
            QCOMPARE(st.st_mode & 07777, mode_t(0640));
    }
};

QTEST_GUILESS_MAIN(TestFileRules)
#include "tst_file_rules.moc"
