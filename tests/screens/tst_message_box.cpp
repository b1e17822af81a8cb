/*
 * Tests the message boxes that platform::buildMessageBox makes from a text, a flags number and a
 * title. Each case builds the box and checks the QMessageBox it gets: its title, text, icon,
 * buttons and the alignment of its label. Other cases press keys on the box, or select its text
 * with the mouse. The last case runs MessageBoxService::MsgBox for real, with ModalAnswerer
 * pressing the key on the box while it is open.
 */
#include "TestWindows.h"

#include "platform/MessageBox.h"

#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// The real Qt box that a message's flags make, and how it answers the keyboard.
class TestMessageBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { failOnQtWarnings(); }

    // A long name's text, selected with the mouse, reaches the X primary selection without the
    // invisible marks that let it break. Only where the platform has a primary selection.
    void primarySelectionHasNoBreakMarks()
    {
        if (!QGuiApplication::clipboard()->supportsSelection())
            QSKIP("this platform has no primary selection");
        // More than 300 characters, so the label puts in the marks that let the line break.
        const QString text = QStringLiteral("/datos/") + QString(300, u'x') + QStringLiteral("_informe.pdf");
        const auto box
            = platform::buildMessageBox(nullptr, text, platform::vbInformation, QStringLiteral("Aviso"));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        // The label shows zero-width spaces, yet the compare below wants the selection to match
        // `text` exactly, so the marks must be left out of what is copied.
        QVERIFY(label->text().contains(QChar(0x200B)));
        label->setSelection(0, int(label->text().size()));
        // Selecting with setSelection alone is not enough; QTRY_COMPARE waits because the
        // selection may reach the clipboard only after the release.
        QTest::mouseRelease(label, Qt::LeftButton, {}, label->rect().center());
        QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), text);
    }

    void messageBoxFlags_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("rightAligned");
        const int ok = QMessageBox::Ok;
        const int yesNo = QMessageBox::Yes | QMessageBox::No;
        // Each row gives a flags number and the icon, buttons and label alignment that number
        // should bring.
        QTest::newRow("0") << 0 << int(QMessageBox::NoIcon) << ok << false;
        QTest::newRow("16") << 16 << int(QMessageBox::Critical) << ok << false;
        QTest::newRow("48") << 48 << int(QMessageBox::Warning) << ok << false;
        QTest::newRow("64") << 64 << int(QMessageBox::Information) << ok << false;
        QTest::newRow("292") << 292 << int(QMessageBox::Question) << yesNo << false;
        // Only this number right-aligns the label, and it still gives no icon and a lone Ok.
        QTest::newRow("524288") << 524288 << int(QMessageBox::NoIcon) << ok << true;
    }
    void messageBoxFlags()
    {
        QFETCH(int, flags);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(bool, rightAligned);
        const auto box
            = platform::buildMessageBox(nullptr, QStringLiteral("uno\r\ndos"), flags, QStringLiteral("T"));
        QCOMPARE(box->windowTitle(), QStringLiteral("T"));
        QCOMPARE(box->text(), QStringLiteral("uno\ndos"));
        QCOMPARE(int(box->icon()), icon);
        QCOMPARE(int(box->standardButtons()), buttons);
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QCOMPARE(bool(label->alignment() & Qt::AlignRight), rightAligned);
    }

    // A question (292) is answered No by Enter and by Escape alike.
    void questionDefaultsToNo()
    {
        const auto box = platform::buildMessageBox(
            nullptr, QStringLiteral("Desea cambiarlo?"), 292, QStringLiteral("Atención"));
        QVERIFY(box->button(QMessageBox::No));
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        // No is both the default button and the escape button, so Enter and Escape give the same
        // answer.
        QCOMPARE(box->escapeButton(), box->button(QMessageBox::No));
    }

    void questionAnswersNoToEnterAndEscape_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void questionAnswersNoToEnterAndEscape()
    {
        QFETCH(int, key);
        // The lambda presses `key` on the box while MsgBox waits in the box's modal loop.
        const ModalAnswerer presser([key](QWidget *box) { QTest::keyClick(box, Qt::Key(key)); });
        platform::MessageBoxService real;
        QCOMPARE(real.MsgBox(nullptr, QStringLiteral("Desea cambiarlo?"), 292, QStringLiteral("Atención")),
            int(platform::vbNo));
        // The answer came from the key press, not from the wait running out.
        QVERIFY(!presser.timedOut());
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_message_box.moc"
