// Folder walks of marbeto-cli, run in this process so that a seam can change the tree mid-walk: a
// folder swapped for a link never takes the walk (or a read, or a rename) out of the tree, hidden
// names stay out unless asked for, and the file the run writes its list to is not listed.
#include "batch/FileWalk.h"
#include "cli/Run.h"

#include "TestSupport.h"

#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include <unistd.h>

namespace {

const QByteArray Zeros(32, '0');

QByteArray md5(const QByteArray &content)
{
    return md5Upper(content);
}

struct Ran
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

QByteArray readAll(std::FILE *file)
{
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file))
        bytes.append(buffer, qsizetype(got));
    return bytes;
}

// Runs marbeto-cli's whole command line here; standard output goes to `outFile` when given.
Ran runHere(const QStringList &arguments, const QString &outFile = {})
{
    std::FILE *out = outFile.isEmpty() ? std::tmpfile() : std::fopen(QFile::encodeName(outFile), "w+");
    std::FILE *err = std::tmpfile();
    Ran ran;
    ran.status = cli::runCommandLine(arguments, { out, err, false, std::chrono::milliseconds(1000) });
    ran.out = readAll(out);
    ran.err = readAll(err);
    std::fclose(out);
    std::fclose(err);
    return ran;
}

// Every file below `folder` with its content, names relative to it: what a test compares before and
// after a run.
QMap<QString, QByteArray> treeOf(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(path.mid(folder.size() + 1), readFile(path));
    }
    return tree;
}

bool put(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    return writeFile(path, content);
}

} // namespace

class WalkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { batch::FileWalk::setBeforeDescent({}); }

    // arbol/a and arbol/b each hold p.txt and q_<zeros>.txt; fuera holds the same names. While the
    // walk is about to go into arbol/b, one folder of the tree is swapped for a link to fuera: the one
    // about to be entered (never walked), or arbol/a, walked already, whose files are read and renamed
    // later. Nothing in fuera, or in the folder set aside, is read or renamed.
    void swappedFolderNeverLeadsOut_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("swapped");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("outSays"); // one entry a line, in order
        QTest::addColumn<int>("errLines"); // each saying the link refused the way down

        const QString q = QStringLiteral("q_") + QString::fromLatin1(Zeros) + QStringLiteral(".txt");
        const QString mdP = QString::fromLatin1(md5("p"));
        const QString mdQ = QString::fromLatin1(md5("q"));
        QTest::newRow("consultar, the folder entered")
            << QStringList { QStringLiteral("consultar") } << QStringLiteral("b") << 0
            << QStringList { mdP + QStringLiteral("  @/a/p.txt"), mdQ + QStringLiteral("  @/a/") + q } << 0;
        QTest::newRow("consultar, a folder walked before")
            << QStringList { QStringLiteral("consultar") } << QStringLiteral("a") << 2
            << QStringList { mdP + QStringLiteral("  @/b/p.txt"), mdQ + QStringLiteral("  @/b/") + q } << 2;
        QTest::newRow("generar, the folder entered")
            << QStringList { QStringLiteral("generar") } << QStringLiteral("b") << 1
            << QStringList { QStringLiteral("@/a/p.txt -> @/a/p_") + mdP + QStringLiteral(".txt"),
                   QStringLiteral("@/a/") + q + QStringLiteral(": ya lleva un HASH distinto") }
            << 0;
        QTest::newRow("generar, a folder walked before")
            << QStringList { QStringLiteral("generar") } << QStringLiteral("a") << 2
            << QStringList { QStringLiteral("@/b/p.txt -> @/b/p_") + mdP + QStringLiteral(".txt"),
                   QStringLiteral("@/b/") + q + QStringLiteral(": ya lleva un HASH distinto") }
            << 2;
        QTest::newRow("corroborar --cambiar, the folder entered")
            << QStringList { QStringLiteral("corroborar"), QStringLiteral("--cambiar") }
            << QStringLiteral("b") << 1
            << QStringList { QStringLiteral("@/a/p.txt: SIN HASH"),
                   QStringLiteral("@/a/") + q + QStringLiteral(": DISTINTO (en el nombre ")
                       + QString::fromLatin1(Zeros) + QStringLiteral(", en el contenido ") + mdQ
                       + QStringLiteral("); renombrado a @/a/q_") + mdQ + QStringLiteral(".txt") }
            << 0;
        QTest::newRow("corroborar --cambiar, a folder walked before")
            << QStringList { QStringLiteral("corroborar"), QStringLiteral("--cambiar") }
            << QStringLiteral("a") << 2
            << QStringList { QStringLiteral("@/a/p.txt: SIN HASH"), QStringLiteral("@/b/p.txt: SIN HASH"),
                   QStringLiteral("@/b/") + q + QStringLiteral(": DISTINTO (en el nombre ")
                       + QString::fromLatin1(Zeros) + QStringLiteral(", en el contenido ") + mdQ
                       + QStringLiteral("); renombrado a @/b/q_") + mdQ + QStringLiteral(".txt") }
            << 1;
    }

    void swappedFolderNeverLeadsOut()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, swapped);
        QFETCH(int, status);
        QFETCH(QStringList, outSays);
        QFETCH(int, errLines);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString tree = dir.filePath(QStringLiteral("arbol"));
        const QString outside = dir.filePath(QStringLiteral("fuera"));
        const QString q = QStringLiteral("q_") + QString::fromLatin1(Zeros) + QStringLiteral(".txt");
        for (const QString &folder : { QStringLiteral("a"), QStringLiteral("b") }) {
            QVERIFY(put(tree + u'/' + folder + QStringLiteral("/p.txt"), "p"));
            QVERIFY(put(tree + u'/' + folder + u'/' + q, "q"));
        }
        QVERIFY(put(outside + QStringLiteral("/p.txt"), "fuera p"));
        QVERIFY(put(outside + u'/' + q, "fuera q"));
        const auto outsideBefore = treeOf(outside);
        const auto setAsideBefore = treeOf(tree + u'/' + swapped);

        const QString setAside = dir.filePath(QStringLiteral("apartada"));
        bool swappedOnce = false;
        batch::FileWalk::setBeforeDescent([&](const QString &folder) {
            if (swappedOnce || !folder.endsWith(QStringLiteral("/b")))
                return;
            swappedOnce = true;
            const QByteArray at = QFile::encodeName(tree + u'/' + swapped);
            QCOMPARE(::rename(at.constData(), QFile::encodeName(setAside).constData()), 0);
            QCOMPARE(::symlink("../fuera", at.constData()), 0);
        });
        const Ran ran
            = runHere(QStringList { QStringLiteral("-r"), QStringLiteral("-j"), QStringLiteral("1") }
                + command + QStringList { tree });
        QVERIFY(swappedOnce);

        QCOMPARE(treeOf(outside), outsideBefore);
        QCOMPARE(treeOf(setAside), setAsideBefore);
        const QStringList out = lines(ran.out);
        QCOMPARE(out.size(), outSays.size());
        for (qsizetype i = 0; i < out.size(); ++i) {
            const QString expected = QString(outSays.at(i)).replace(u'@', tree);
            QVERIFY2(
                out.at(i).startsWith(expected), qPrintable(out.at(i) + QStringLiteral(" / ") + expected));
        }
        const QStringList err = lines(ran.err);
        QCOMPARE(err.size(), errLines);
        for (const QString &line : err) {
            QVERIFY2(line.startsWith(QStringLiteral("marbeto-cli: ") + tree + QStringLiteral("/a/")),
                qPrintable(line));
            QVERIFY2(
                line.endsWith(QStringLiteral("demasiados enlaces simbólicos seguidos")), qPrintable(line));
        }
        // What lies outside was neither listed nor read.
        for (const QByteArray &content : { QByteArray("fuera p"), QByteArray("fuera q") })
            QVERIFY(!ran.out.contains(md5(content)) && !ran.out.contains(md5(content).toLower()));
        QCOMPARE(ran.status, status);
    }

    // .git (a folder) and .oculto.txt at the top, sub/.h below: three names, none walked or renamed
    // unless asked; a hidden file named by itself is worked on as asked.
    void hiddenNamesStayOutUnlessAsked_data()
    {
        QTest::addColumn<QStringList>("arguments"); // @: the tree
        QTest::addColumn<QStringList>("renamed"); // files of the tree renamed afterwards
        QTest::addColumn<QByteArray>("warning"); // empty: none

        const QString v = QStringLiteral("v_") + QString::fromLatin1(md5("v")) + QStringLiteral(".txt");
        const QString w = QStringLiteral("sub/w_") + QString::fromLatin1(md5("w")) + QStringLiteral(".txt");
        QTest::newRow("left out, and said")
            << QStringList { QStringLiteral("-r"), QStringLiteral("generar"), QStringLiteral("@") }
            << QStringList { v, w }
            << QByteArray("marbeto-cli: AVISO: 3 nombres ocultos sin incluir (use --ocultos)");
        QTest::newRow("one hidden name, said in the singular")
            << QStringList { QStringLiteral("-r"), QStringLiteral("generar"), QStringLiteral("@/sub") }
            << QStringList { w }
            << QByteArray("marbeto-cli: AVISO: 1 nombre oculto sin incluir (use --ocultos)");
        QTest::newRow("taken in with --ocultos")
            << QStringList { QStringLiteral("-r"), QStringLiteral("--ocultos"), QStringLiteral("generar"),
                   QStringLiteral("@") }
            << QStringList { v, w,
                   QStringLiteral("_") + QString::fromLatin1(md5("o")) + QStringLiteral(".oculto.txt"),
                   QStringLiteral("sub/_") + QString::fromLatin1(md5("h")) + QStringLiteral(".h"),
                   QStringLiteral(".git/objeto_") + QString::fromLatin1(md5("g")) + QStringLiteral(".pack") }
            << QByteArray();
        QTest::newRow("a hidden file named by itself")
            << QStringList { QStringLiteral("generar"), QStringLiteral("@/.oculto.txt") }
            << QStringList { QStringLiteral("_") + QString::fromLatin1(md5("o"))
                   + QStringLiteral(".oculto.txt") }
            << QByteArray();
    }

    void hiddenNamesStayOutUnlessAsked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, renamed);
        QFETCH(QByteArray, warning);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString tree = dir.path();
        QVERIFY(put(tree + QStringLiteral("/v.txt"), "v"));
        QVERIFY(put(tree + QStringLiteral("/.oculto.txt"), "o"));
        QVERIFY(put(tree + QStringLiteral("/.git/objeto.pack"), "g"));
        QVERIFY(put(tree + QStringLiteral("/sub/w.txt"), "w"));
        QVERIFY(put(tree + QStringLiteral("/sub/.h"), "h"));
        const auto before = treeOf(tree);

        const Ran ran = runHere(arguments.replaceInStrings(QStringLiteral("@"), tree));
        QCOMPARE(ran.status, 0);
        QCOMPARE(ran.err, warning.isEmpty() ? QByteArray() : warning + '\n');
        QCOMPARE(lines(ran.out).size(), renamed.size());
        // Nothing lost, and exactly the expected files have new names.
        const auto after = treeOf(tree);
        QCOMPARE(after.size(), before.size());
        QStringList newNames;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (!before.contains(it.key()))
                newNames.append(it.key());
        newNames.sort();
        renamed.sort();
        QCOMPARE(newNames, renamed);
    }

    // `-r consultar . > lista.md5` and the like: the file that standard output writes to, inside the
    // tree, is left out without a line, and the list checks itself.
    void ownOutputIsNotListed_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("lines");
        QTest::newRow("consultar") << QStringLiteral("consultar") << 2;
        QTest::newRow("generar") << QStringLiteral("generar") << 2;
        QTest::newRow("corroborar") << QStringLiteral("corroborar") << 2;
    }

    void ownOutputIsNotListed()
    {
        QFETCH(QString, command);
        QFETCH(int, lines);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(put(dir.filePath(QStringLiteral("a.txt")), "a"));
        QVERIFY(put(dir.filePath(QStringLiteral("sub/b.txt")), "b"));
        const QString list = dir.filePath(QStringLiteral("sub/lista.md5"));
        const Ran ran = runHere({ QStringLiteral("-r"), command, dir.path() }, list);
        QCOMPARE(ran.err, QByteArray());
        QCOMPARE(::lines(ran.out).size(), lines);
        QVERIFY2(!ran.out.contains("lista"), ran.out.constData());
        QVERIFY(QFile::exists(list)); // never renamed
        if (command == QStringLiteral("consultar")) {
            const Ran check = runHere({ QStringLiteral("comprobar"), list });
            QCOMPARE(check.status, 0);
            const QByteArray folder = QFile::encodeName(dir.path());
            QCOMPARE(check.out, folder + "/a.txt: CORRECTO\n" + folder + "/sub/b.txt: CORRECTO\n");
        }
    }
};

QTEST_GUILESS_MAIN(WalkTest)
#include "tst_cli_walk.moc"
