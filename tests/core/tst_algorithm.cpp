// The algorithm table on its own: each row's digests equal those of the checksum tools, at the sizes
// where padding changes blocks and across the read buffer; the names a front end looks rows up by; and
// list lines read by their tags, their list's name or their length.
#include "TestSupport.h"

#include "batch/ListParser.h"
#include "digest/Algorithm.h"
#include "digest/HashStream.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using digest::AlgorithmId;

// Registers AlgorithmId with Qt's meta-type system so that QTest::addColumn<AlgorithmId> and
// QFETCH can carry it in the data tables below.
Q_DECLARE_METATYPE(digest::AlgorithmId)

namespace {

// What a checksum tool writes for one file: its first word, in upper case.
QString toolDigest(const QStringList &command, const QString &file)
{
    QProcess tool;
    tool.start(command.first(), command.mid(1) + QStringList { file });
    // On a timeout or a nonzero exit this returns a marker naming the command rather than hex
    // digits, so the length check in the test fails and shows which tool broke.
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(command.join(u' '));
    // The checksum tools write "<hex>  <name>", so everything before the first space is the
    // digest; it is upper-cased because the comparisons expect that case.
    return QString::fromLatin1(tool.readAllStandardOutput().split(' ').first()).toUpper();
}

} // namespace

// Qt Test runs each slot once for every row its matching _data slot adds, fetching that row's
// columns with QFETCH.
class TestAlgorithm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Builds a table that crosses every tool row with every size, so 9 rows by 9 sizes gives 81
    // cases.
    void equalsTheChecksumTools_data()
    {
        QTest::addColumn<AlgorithmId>("id");
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("tool");
        QTest::addColumn<int>("size");
        // length is the digest size in bytes, and tool is the command with its options, before the
        // file name is added.
        struct Row
        {
            AlgorithmId id;
            int length;
            QStringList tool;
        };
        // BLAKE2b appears three times because b2sum -l takes bits: 256 bits is 32 bytes and 8 bits
        // is 1 byte, each a truncated digest next to the whole 64-byte one.
        const Row rows[] = {
            { AlgorithmId::Md5, 16, { "md5sum" } },
            { AlgorithmId::Sha1, 20, { "sha1sum" } },
            { AlgorithmId::Sha224, 28, { "sha224sum" } },
            { AlgorithmId::Sha256, 32, { "sha256sum" } },
            { AlgorithmId::Sha384, 48, { "sha384sum" } },
            { AlgorithmId::Sha512, 64, { "sha512sum" } },
            { AlgorithmId::Blake2b, 64, { "b2sum" } },
            { AlgorithmId::Blake2b, 32, { "b2sum", "-l", "256" } },
            { AlgorithmId::Blake2b, 1, { "b2sum", "-l", "8" } },
        };
        // Block and padding boundaries of 64- and 128-byte blocks, and past one read of the streaming
        // routine, so that a chunk's end falls mid-block.
        const int sizes[] = { 0, 1, 55, 56, 64, 111, 112, 128, int(digest::ChunkSize) + 77 };
        // Each case name joins the tool command, the algorithm's name and the size, so a failure
        // shows which tool and which boundary disagreed.
        for (const Row &row : rows)
            for (const int size : sizes)
                QTest::addRow(
                    "%s %s, %d bytes", qPrintable(row.tool.join(u' ')), digest::algorithm(row.id).name, size)
                    << row.id << row.length << row.tool << size;
    }

    // Both ways a digest is taken: all bytes at once, and a file streamed in chunks.
    void equalsTheChecksumTools()
    {
        QFETCH(AlgorithmId, id);
        QFETCH(int, length);
        QFETCH(QStringList, tool);
        QFETCH(int, size);
        const digest::Algorithm &algorithm = digest::algorithm(id);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("datos"));
        // Each size gets fresh content from the support helper, so a case compares data the tool
        // and the code have both just read from one file.
        const QByteArray content = randomBytes(size);
        QVERIFY(writeFile(file, content));
        const QString expected = toolDigest(tool, file);
        // Two hex digits stand for each byte, so MD5's 16 bytes give 32 characters; the failure
        // marker from toolDigest never has this length.
        QCOMPARE(expected.size(), 2 * length);

        // If digestOf returns no value, value_or gives an empty string, which cannot equal a
        // nonempty expected digest.
        QCOMPARE(digest::digestOf(algorithm, length, content).value_or(QString()), expected);
        const auto streamed = digest::digestFileWith(file, algorithm, length);
        // The ternary reads failure() only when the result is not ok, so the message is built only
        // for a failed read.
        QVERIFY2(streamed.ok(), streamed.ok() ? "" : qPrintable(streamed.failure().reason));
        QCOMPARE(streamed->digest, expected);
    }

    // Names as the front ends meet them: -a's words, BSD lines' tags, list file names, lengths.
    void findsRowsByTheirNames_data()
    {
        // kind chooses the lookup: "name" is the -a word, "tag" is a BSD line's tag, "list" is a
        // list file's name and "length" is a count of hex digits.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found"); // the row's -a name and the length in bytes; "" for none
        QTest::newRow("-a sha256") << "name"
                                   << "sha256"
                                   << "sha256/32";
        QTest::newRow("-a blake2b") << "name"
                                    << "blake2b"
                                    << "blake2b/64";
        // Names are matched exactly, so the upper-case spelling finds no row while "sha256" does.
        QTest::newRow("-a SHA256: as cksum spells it only") << "name"
                                                            << "SHA256"
                                                            << "";
        QTest::newRow("-a sha2") << "name"
                                 << "sha2"
                                 << "";
        QTest::newRow("tag MD5") << "tag"
                                 << "MD5"
                                 << "md5/16";
        QTest::newRow("tag SHA1") << "tag"
                                  << "SHA1"
                                  << "sha1/20";
        QTest::newRow("tag SHA512") << "tag"
                                    << "SHA512"
                                    << "sha512/64";
        QTest::newRow("tag BLAKE2b") << "tag"
                                     << "BLAKE2b"
                                     << "blake2b/64";
        QTest::newRow("tag BLAKE2b-256") << "tag"
                                         << "BLAKE2b-256"
                                         << "blake2b/32";
        QTest::newRow("tag BLAKE2b-8") << "tag"
                                       << "BLAKE2b-8"
                                       << "blake2b/1";
        // 512 bits is 64 bytes, the whole BLAKE2b digest, so this tag means the same as a bare
        // BLAKE2b.
        QTest::newRow("tag BLAKE2b-512 is the whole") << "tag"
                                                      << "BLAKE2b-512"
                                                      << "blake2b/64";
        // 520 bits would be 65 bytes, which is more than the 64 that BLAKE2b gives.
        QTest::newRow("tag BLAKE2b-520: too long") << "tag"
                                                   << "BLAKE2b-520"
                                                   << "";
        // 12 bits is a byte and a half, so no whole-byte length matches it.
        QTest::newRow("tag BLAKE2b-12: not whole bytes") << "tag"
                                                         << "BLAKE2b-12"
                                                         << "";
        // The number has the value 256, but its leading zero is enough to refuse it.
        QTest::newRow("tag BLAKE2b-0256") << "tag"
                                          << "BLAKE2b-0256"
                                          << "";
        QTest::newRow("tag SHA256-128: only BLAKE2b has lengths") << "tag"
                                                                  << "SHA256-128"
                                                                  << "";
        QTest::newRow("tag sha256: letter case counts") << "tag"
                                                        << "sha256"
                                                        << "";
        QTest::newRow("list SHA256SUMS") << "list"
                                         << "SHA256SUMS"
                                         << "sha256/32";
        QTest::newRow("list sha1sums") << "list"
                                       << "sha1sums"
                                       << "sha1/20";
        QTest::newRow("list B2SUMS") << "list"
                                     << "B2SUMS"
                                     << "blake2b/64";
        QTest::newRow("list x.sha512") << "list"
                                       << "imagen.iso.sha512"
                                       << "sha512/64";
        QTest::newRow("list x.SHA224SUM") << "list"
                                          << "imagen.iso.SHA224SUM"
                                          << "sha224/28";
        QTest::newRow("list x.b2sum") << "list"
                                      << "x.b2sum"
                                      << "blake2b/64";
        QTest::newRow("list x.md5") << "list"
                                    << "x.md5"
                                    << "md5/16";
        // A suffix alone, with no name before it, is not read as a list name.
        QTest::newRow("list .sha256 alone") << "list"
                                            << ".sha256"
                                            << "";
        QTest::newRow("list lista.txt") << "list"
                                        << "lista.txt"
                                        << "";
        QTest::newRow("list x.sha2") << "list"
                                     << "x.sha2"
                                     << "";
        // Digit counts are halved into bytes, so 40 digits is 20 bytes, which is SHA-1.
        QTest::newRow("length 40") << "length"
                                   << "40"
                                   << "sha1/20";
        QTest::newRow("length 56") << "length"
                                   << "56"
                                   << "sha224/28";
        QTest::newRow("length 96") << "length"
                                   << "96"
                                   << "sha384/48";
        // 128 digits fit both SHA-512 and BLAKE2b; a lookup by length alone resolves to SHA-512.
        QTest::newRow("length 128: SHA-512, not BLAKE2b") << "length"
                                                          << "128"
                                                          << "sha512/64";
        // 48 digits would be 24 bytes, and no row has that length.
        QTest::newRow("length 48") << "length"
                                   << "48"
                                   << "";
    }

    void findsRowsByTheirNames()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, found);
        const digest::Algorithm *row = nullptr;
        // Only a tag can set bytes here, such as 32 for BLAKE2b-256; otherwise it stays 0 until
        // the row's own size fills it in.
        int bytes = 0;
        if (kind == u"name") {
            row = digest::algorithmNamed(text);
        } else if (kind == u"tag") {
            const auto meaning = digest::algorithmOfTag(text.toLatin1());
            row = meaning ? meaning->algorithm : nullptr;
            bytes = meaning ? meaning->bytes : 0;
        } else if (kind == u"list") {
            row = digest::algorithmOfListName(text);
        } else {
            row = digest::algorithmOfLength(text.toInt());
        }
        // A lookup by name, list or length carries no length of its own, so the row's full digest
        // size is used, for example 32 for sha256.
        if (row && bytes == 0)
            bytes = row->bytes;
        // A miss gives an empty string, which matches the rows that expect "".
        QCOMPARE(
            row ? QStringLiteral("%1/%2").arg(QString::fromLatin1(row->name)).arg(bytes) : QString(), found);
    }

    // Each list line's algorithm: its own tag first, then what the list is taken as, then its length.
    void listLinesCarryTheirAlgorithm_data()
    {
        QTest::addColumn<QString>("untagged"); // what the list's untagged lines are taken as; "" none
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("read"); // "name/bytes" and "+length" when the length alone told
        // Runs of a single hex letter have the lengths under test (32, 40, 64 and 128 digits);
        // only their count matters to the parser.
        const QByteArray h32(32, 'a'), h40(40, 'b'), h64(64, 'c'), h128(128, 'd');
        QTest::newRow("md5sum, by length") << "" << h32 + "  f"
                                           << "md5/16+length";
        QTest::newRow("md5sum in an MD5 list") << "md5" << h32 + "  f"
                                               << "md5/16";
        QTest::newRow("sha1sum, by length") << "" << h40 + "  f"
                                            << "sha1/20+length";
        // " *f" is the binary-mode marker of the sum tools, and the name read after it is still
        // "f".
        QTest::newRow("sha512 or BLAKE2b, by length") << "" << h128 + " *f"
                                                      << "sha512/64+length";
        QTest::newRow("128 digits in a BLAKE2b list") << "blake2b" << h128 + "  f"
                                                      << "blake2b/64";
        QTest::newRow("b2sum -l 256 in a BLAKE2b list") << "blake2b" << h64 + "  f"
                                                        << "blake2b/32";
        // Inside a SHA-256 list, a line with SHA-1's length is refused rather than falling back to
        // a lookup by length.
        QTest::newRow("40 digits in a SHA-256 list") << "sha256" << h40 + "  f"
                                                     << "";
        QTest::newRow("odd digits") << "blake2b" << QByteArray(63, 'c') + "  f"
                                    << "";
        QTest::newRow("48 digits, no such length") << "" << QByteArray(48, 'e') + "  f"
                                                   << "";
        QTest::newRow("BSD SHA256") << ""
                                    << "SHA256 (f) = " + h64 << "sha256/32";
        // The openssl form has no space before the parenthesis and none before "=".
        QTest::newRow("openssl SHA1") << ""
                                      << "SHA1(f)= " + h40 << "sha1/20";
        QTest::newRow("tag over the list's algorithm") << "md5"
                                                       << "SHA256 (f) = " + h64 << "sha256/32";
        QTest::newRow("BLAKE2b-256") << ""
                                     << "BLAKE2b-256 (f) = " + h64 << "blake2b/32";
        QTest::newRow("BLAKE2b, whole") << ""
                                        << "BLAKE2b (f) = " + h128 << "blake2b/64";
        // The tag names SHA-256 but 40 digits are 20 bytes, so the line is refused instead of
        // being guessed at.
        QTest::newRow("tag and length disagree") << ""
                                                 << "SHA256 (f) = " + h40 << "";
        QTest::newRow("BLAKE2b-256 with 512 bits") << ""
                                                   << "BLAKE2b-256 (f) = " + h128 << "";
        QTest::newRow("unknown tag") << ""
                                     << "SHA3 (f) = " + h64 << "";
    }

    void listLinesCarryTheirAlgorithm()
    {
        QFETCH(QString, untagged);
        QFETCH(QByteArray, line);
        QFETCH(QString, read);
        batch::ListParser parser;
        // A null algorithm means the list has no algorithm of its own, so untagged lines fall back
        // to their length and are marked byLength.
        parser.readAllAlgorithms(untagged.isEmpty() ? nullptr : digest::algorithmNamed(untagged));
        const auto parsed = parser.parse(line);
        QString got;
        // Only an entry produces text; a Malformed line leaves got empty, which matches the rows
        // that expect "".
        if (parsed.kind == batch::ListParser::Kind::Entry) {
            QCOMPARE(parsed.entry.name, QStringLiteral("f"));
            // Checks that the digits kept match the byte count reported, for example 64 digits for
            // BLAKE2b-256's 32 bytes.
            QCOMPARE(parsed.entry.digest.size(), 2 * parsed.entry.digestBytes);
            got = QStringLiteral("%1/%2%3")
                      .arg(QString::fromLatin1(parsed.entry.algorithm->name))
                      .arg(parsed.entry.digestBytes)
                      .arg(parsed.entry.byLength ? QStringLiteral("+length") : QString());
        }
        QCOMPARE(got, read);
    }

    // Front ends that check MD5 alone read lists as before: other digests are not their lines.
    void md5OnlyReadersStayMd5()
    {
        // This parser is never given readAllAlgorithms, and the checks below show it then takes
        // only MD5 lines.
        batch::ListParser parser;
        QCOMPARE(
            parser.parse("SHA256 (f) = " + QByteArray(64, 'c')).kind, batch::ListParser::Kind::Malformed);
        // A bare 40-digit line is SHA-1's length, which the MD5-only parser treats as malformed.
        QCOMPARE(parser.parse(QByteArray(40, 'b') + "  f").kind, batch::ListParser::Kind::Malformed);
        const auto md5 = parser.parse("MD5 (f) = " + QByteArray(32, 'a'));
        QCOMPARE(md5.kind, batch::ListParser::Kind::Entry);
        QVERIFY(md5.entry.algorithm->isMd5());
    }
};

// Supplies main() with a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TestAlgorithm)
#include "tst_algorithm.moc"
