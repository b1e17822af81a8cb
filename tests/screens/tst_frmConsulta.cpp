#include "ScreenTest.h"

#include "platform/Contrast.h"
#include "screens/PathLabel.h"

#include <QToolTip>
#include <QtTest>

namespace {

// Makes what the path that the dialog answers with should lead to.
using MakeAt = std::function<void(const QString &path)>;

MakeAt fileHolding(const QByteArray &content)
{
    return [content](const QString &path) { QVERIFY(writeFile(path, content)); };
}

} // namespace

Q_DECLARE_METATYPE(MakeAt)

// The query screen, opened from the menu and driven through its buttons.
class TestFrmConsulta : public ScreenTest
{
    Q_OBJECT

private:
    void openScreen() override { m_f->open(QStringLiteral("ConHasg"), QString()); }
    QStringList expectedTabOrder() const override { return { "cmdSel", "txtHash", "cmdSalir" }; }

private Q_SLOTS:
    // The dialog answers with `name` in the folder (an empty name is a cancel); the digest shows only
    // for a file that can be read, and reading changes nothing.
    void queryOutcomes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<MakeAt>("make");
        QTest::addColumn<bool>("digestExpected");
        const MakeAt nothing = [](const QString &) {};
        const MakeAt folder = [](const QString &path) { QVERIFY(QDir().mkdir(path)); };
        QTest::newRow("picked") << "informe.pdf" << fileHolding("contenido\n") << true;
        QTest::newRow("picked, tagged name")
            << "x_0123456789ABCDEF0123456789ABCDEF.txt" << fileHolding("x") << true;
        QTest::newRow("picked, empty file") << "vacío.txt" << fileHolding(QByteArray()) << true;
        QTest::newRow("cancelled") << "" << nothing << false;
        QTest::newRow("unreadable: a folder") << "carpeta" << folder << false;
        QTest::newRow("unreadable: gone") << "borrado.txt" << nothing << false;
    }
    void queryOutcomes()
    {
        QFETCH(QString, name);
        QFETCH(MakeAt, make);
        QFETCH(bool, digestExpected);
        const QString path = name.isEmpty() ? QString() : m_f->file(name);
        make(path);
        if (QTest::currentTestFailed())
            return;
        const QByteArray content = readFile(path);
        const bool existed = QFileInfo::exists(path);

        openScreen();
        QCOMPARE(m_f->text(QStringLiteral("lblHash")), QStringLiteral("Hash del Archivo "));
        control<QLineEdit>(m_f->screen, QStringLiteral("txtHash"))
            ->setText(QStringLiteral("typed by the user"));
        m_f->test.dialogs.answers = { path };
        m_f->click(QStringLiteral("cmdSel"));

        QCOMPARE(m_f->text(QStringLiteral("lblHash")), QStringLiteral("Hash del Archivo ") + path);
        QCOMPARE(m_f->text(QStringLiteral("txtHash")), digestExpected ? md5sumOf(path) : QString());
        QVERIFY(m_f->test.messages.shown.isEmpty());
        const auto request = m_f->test.dialogs.requests.value(0);
        QCOMPARE(request.flags, 4100);
        QCOMPARE(request.filterIndex, 1);
        QVERIFY(request.dialogTitle.isEmpty() && request.filter.isEmpty());
        QCOMPARE(readFile(path), content);
        QCOMPARE(QFileInfo::exists(path), existed);
    }

    // A path too long for the line is cut in the middle of its folders, and only if need be in the
    // middle of the name: the caption and the name's end stay in view, and the whole text is in the
    // label's text, tooltip and accessible description.
    void longPathLine_data()
    {
        QTest::addColumn<QString>("folders");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("nameWhole");
        QTest::newRow("short") << ""
                               << "informe.pdf" << true;
        QTest::newRow("deep folders") << "una carpeta con nombre largo/otra carpeta más/y otra/"
                                      << "informe.pdf" << true;
        QTest::newRow("long name") << "carpeta/"
                                   << QStringLiteral("grande_").repeated(24) + QStringLiteral("fin.bin")
                                   << false;
    }
    void longPathLine()
    {
        QFETCH(QString, folders);
        QFETCH(QString, name);
        QFETCH(bool, nameWhole);
        QVERIFY(QDir(m_f->dir.path()).mkpath(folders.isEmpty() ? QStringLiteral(".") : folders));
        const QString path = m_f->file(folders + name);
        QVERIFY(writeFile(path, "x"));
        openScreen();
        m_f->test.dialogs.answers = { path };
        m_f->click(QStringLiteral("cmdSel"));

        auto *label = control<PathLabel>(m_f->screen, QStringLiteral("lblHash"));
        QVERIFY(label);
        const QString whole = QStringLiteral("Hash del Archivo ") + path;
        QCOMPARE(label->text(), whole);
        QCOMPARE(label->toolTip(), whole);
        QCOMPARE(label->accessibleDescription(), whole);
        // The label is disabled: the mouse reaches the frame beneath, which is asked for the tooltip.
        QWidget *under = label->parentWidget();
        const QPoint at = label->geometry().center();
        QHelpEvent asked(QEvent::ToolTip, at, under->mapToGlobal(at));
        QApplication::sendEvent(under, &asked);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), whole);
        QToolTip::hideText();
        const QString shown = label->shownText();
        QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width(),
            qPrintable(shown));
        QVERIFY2(shown.startsWith(QStringLiteral("Hash del Archivo ")), qPrintable(shown));
        const bool fits = label->fontMetrics().horizontalAdvance(whole) <= label->contentsRect().width();
        if (fits) {
            QCOMPARE(shown, whole);
            return;
        }
        QVERIFY2(shown.contains(QStringLiteral("…")), qPrintable(shown));
        QVERIFY2(shown.endsWith(nameWhole ? QDir::separator() + name : name.right(6)), qPrintable(shown));
        QCOMPARE(m_f->text(QStringLiteral("txtHash")), QString::fromLatin1(md5Upper("x")));
    }

    // Every control where its table puts it; ScreenTest::layout() checks each row.

    void layout_data()
    {
        addLayoutColumns();
        QTest::newRow("con grdDatos") << "grdDatos"
                                      << "frmConsulta" << QRect(8, 8, 369, 121);
        QTest::newRow("con cmdSel") << "cmdSel"
                                    << "grdDatos" << QRect(32, 16, 297, 25);
        QTest::newRow("con txtHash") << "txtHash"
                                     << "grdDatos" << QRect(32, 80, 297, 25);
        QTest::newRow("con lblHash") << "lblHash"
                                     << "grdDatos" << QRect(32, 64, 297, 17);
        QTest::newRow("con cmdSalir") << "cmdSalir"
                                      << "frmConsulta" << QRect(136, 136, 113, 25);
    }
    // The path line is a disabled, bold label on a pale yellow ground; the digest box is centred and
    // can be edited.
    void hashBoxSettings()
    {
        openScreen();
        auto *lblHash = control<QLabel>(m_f->screen, QStringLiteral("lblHash"));
        QVERIFY(lblHash);
        QVERIFY(!lblHash->isEnabled());
        QVERIFY(lblHash->font().bold());
        QCOMPARE(lblHash->palette().color(QPalette::Window), QColor(255, 255, 192));
        // Greyed, yet readable.
        const QColor text = lblHash->palette().color(QPalette::Disabled, QPalette::WindowText);
        QVERIFY2(platform::contrastRatio(text, QColor(255, 255, 192)) >= 4.5, qPrintable(text.name()));
        auto *txtHash = control<QLineEdit>(m_f->screen, QStringLiteral("txtHash"));
        QCOMPARE(txtHash->alignment(), Qt::AlignCenter);
        QVERIFY(!txtHash->isReadOnly());
    }
};

QTEST_MAIN(TestFrmConsulta)
#include "tst_frmConsulta.moc"
