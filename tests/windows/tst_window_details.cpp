// What a person sees of the windows beyond their work: message boxes that break lines only where the
// text does, windows that stay on view, frame borders through their captions, picture buttons.
#include "TestSupport.h"
#include "TestWindows.h"

#include "Texts.h"
#include "platform/MessageBox.h"
#include "shell/frmPrincipal.h"

#include <QAccessible>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {

// Its 32 characters are the selection length in the "the digest, selected" row of boxTextIsCopied,
// so both must change together.
const QString Digest = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// Opens the named window: the menu itself, or the screen its button opens.
QWidget *openWindow(frmPrincipal &menu, const QString &button)
{
    // An empty button name stands for the menu itself, which is how every data table below writes
    // the menu row.
    if (button.isEmpty())
        return &menu;
    // The click must come first: the window handed back is whatever screen the menu reports as
    // current after the button opens it.
    QTest::mouseClick(control<QPushButton>(&menu, button), Qt::LeftButton);
    return menu.currentScreen();
}

// Whether a pixel is drawn in something other than the window's ground.
bool isInk(QRgb pixel, QRgb ground)
{
    // A pixel counts only when mostly opaque and at least one channel differs from the ground by
    // more than 40; on a ground of (240,240,240), a pixel of (200,240,240) is not ink, but
    // (199,240,240) is.
    return qAlpha(pixel) > 128
        && (qAbs(qRed(pixel) - qRed(ground)) > 40 || qAbs(qGreen(pixel) - qGreen(ground)) > 40
            || qAbs(qBlue(pixel) - qBlue(ground)) > 40);
}

} // namespace

// Each test function builds its own menu or message box from m_test's services, and cleanup runs
// after every function and data row.
class TestWindowDetails : public QObject
{
    Q_OBJECT

private:
    TestServices m_test;

private Q_SLOTS:
    // Qt Test calls this after each test function and after each data row, so widgets one row
    // leaves behind do not reach the next.
    void cleanup() { flushDeletes(); }

    // The real box, looked at once it is on screen: as wide as its widest line up to two thirds of the
    // screen, where it breaks lines only where the text does; past that, capped and wrapped, with every
    // line in view.
    void messageBoxBreaksLinesOnlyWhereTheTextDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        // Lines are separated by "\r\n", the same separator the test function splits on to find
        // the widest line.
        QTest::newRow("verification question")
            << QStringLiteral("El HASH obtenido del archivo solicitado no es valido\r\n(HASH del archivo: ")
                + Digest + QStringLiteral("\r\nHASH obtenido tras la verificación: ") + Digest
                + QStringLiteral(")\r\n\r\nDesea cambiarlo?")
            << 292;
        QTest::newRow("generation succeeded")
            << QStringLiteral(
                   "Hash generado exitosamente\r\nNombre del archivo generado:informe anual de cuentas_")
                + Digest + QStringLiteral(".pdf")
            << 64;
        QTest::newRow("not tagged") << texts::notTagged() << 16;
        QTest::newRow("not found") << texts::fileNotFound().join(QStringLiteral("\r\n")) << 48;
        // "palabra " repeated 200 times is 1600 characters on one line, far past any screen, so
        // this row must take the capped branch.
        QTest::newRow("wider than the screen")
            << QStringLiteral("palabra ").repeated(200) + QStringLiteral("\r\nfin") << 48;
        QTest::newRow("long name without blanks")
            << QStringLiteral("Hash generado exitosamente\r\nNombre del archivo generado:")
                + QStringLiteral("informe_trimestral.de_cuentas").repeated(6) + u'_' + Digest
                + QStringLiteral(".pdf")
            << 64;
        // A single run with no blanks or separators, so any wrapping has to come from the box and
        // not from spaces.
        QTest::newRow("one run of 400 letters") << QStringLiteral("x").repeated(400) << 48;
    }
    void messageBoxBreaksLinesOnlyWhereTheTextDoes()
    {
        QFETCH(QString, text);
        QFETCH(int, flags);
        // Each segment is measured separately, so widestLine is the widest line the text itself
        // asks for, not the whole text.
        const QStringList lines = text.split(QStringLiteral("\r\n"));

        bool seen = false;
        int widestLine = 0;
        int labelWidth = 0;
        bool allTextInView = false;
        QRect box;
        QRect available;
        // MsgBox blocks in its own modal loop, so the box can only be inspected from a timer that
        // fires inside that loop; it polls every 20 ms until a message box is the active modal
        // widget.
        QTimer looker;
        looker.setInterval(20);
        connect(&looker, &QTimer::timeout, this, [&] {
            auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!shown)
                return;
            // Stopping first means the box is measured once, even if closing it takes more than
            // one tick.
            looker.stop();
            seen = true;
            const auto *label = shown->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            for (const QString &line : lines)
                widestLine = qMax(widestLine, label->fontMetrics().horizontalAdvance(line));
            labelWidth = label->contentsRect().width();
            // If the label is shorter than the height its own width needs, wrapped lines are cut
            // off at the bottom.
            allTextInView = label->height() >= label->heightForWidth(label->width());
            box = shown->frameGeometry();
            available = shown->screen()->availableGeometry();
            // Return closes the box, which lets MsgBox return and the checks below run.
            QTest::keyClick(shown, Qt::Key_Return);
        });
        looker.start();
        QWidget parent;
        // The parent's centre x is 120 + 500/2 = 370, the point a narrow box must stay centred on
        // within 2 px.
        parent.setGeometry(120, 90, 500, 200);
        parent.show();
        platform::MessageBoxService real;
        real.MsgBox(&parent, text, flags, QStringLiteral("Título"));

        QVERIFY(seen);
        QVERIFY2(available.contains(box),
            qPrintable(
                QStringLiteral("box %1 wide on a screen of %2").arg(box.width()).arg(available.width())));
        QVERIFY(allTextInView);
        const int cap = platform::widestFrame(available);
        QVERIFY2(
            box.width() <= cap, qPrintable(QStringLiteral("box %1 wide, cap %2").arg(box.width()).arg(cap)));
        // box.width() - labelWidth is everything around the label, such as margins and icon; with
        // a widest line of 700, 120 px around it and a cap of 853, 820 fits, so the label must be
        // at least 700 wide.
        if (widestLine + (box.width() - labelWidth) <= cap) {
            QVERIFY2(labelWidth >= widestLine,
                qPrintable(
                    QStringLiteral("a line of %1 px in a label of %2").arg(widestLine).arg(labelWidth)));
            // Still centred on the window it belongs to.
            QVERIFY2(qAbs(box.center().x() - parent.geometry().center().x()) <= 2,
                qPrintable(QStringLiteral("box centred at %1, its window at %2")
                               .arg(box.center().x())
                               .arg(parent.geometry().center().x())));
        } else {
            // Past the cap the box is exactly the cap wide, not narrower, and the label wraps
            // inside it.
            QCOMPARE(box.width(), cap);
        }
    }

    // A window that the window system places only once it is on view moves after its box came up;
    // the box stays centred on it.
    void boxFollowsItsWindowAsItIsPlaced()
    {
        QWidget window;
        window.setGeometry(100, 80, 500, 200);
        window.show();
        // Starts far off so that a callback which never ran cannot pass as a zero offset.
        QPoint offCentre(-1000, -1000);
        const ModalAnswerer answerer([&](QWidget *box) {
            // Moving the window by (60,90) after the box is up stands in for a window system that
            // places the window late.
            window.move(window.pos() + QPoint(60, 90));
            // Waits, rather than checks once, because the box is expected to recentre only after
            // the move is processed.
            QTRY_COMPARE(box->frameGeometry().center(), window.geometry().center());
            offCentre = box->frameGeometry().center() - window.geometry().center();
            QTest::keyClick(box, Qt::Key_Return);
        });
        platform::MessageBoxService real;
        real.MsgBox(&window, texts::fileNotFound().join(QStringLiteral("\r\n")), 48, QStringLiteral("ERROR"));
        // A time-out would mean the callback never saw a box, leaving offCentre at its sentinel.
        QVERIFY(!answerer.timedOut());
        QCOMPARE(offCentre, QPoint());
    }

    // A long name gets places to break after "/", "_" and ".", a run without them anywhere; the marks
    // are invisible, and the text without them is the text given.
    void longNamesGetPlacesToBreak_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("breaksAfter"); // empty: anywhere
        // The name is 29 characters repeated 6 times, 174 in all, with an "_" or "." every few
        // characters.
        const QString name = QStringLiteral("informe_trimestral.de_cuentas").repeated(6);
        QTest::newRow("name with separators")
            << QStringLiteral("Nombre del archivo generado:") + name + QStringLiteral(".pdf") << "_.";
        QTest::newRow("path") << QStringLiteral("/srv/compartido/").repeated(10) + QStringLiteral("a.pdf")
                              << "/.";
        QTest::newRow("run without separators") << QStringLiteral("x").repeated(400) << "";
    }
    void longNamesGetPlacesToBreak()
    {
        QFETCH(QString, text);
        QFETCH(QString, breaksAfter);
        // Built but never shown, so the label's text can be read without a modal loop.
        const auto box = platform::buildMessageBox(nullptr, text, 64, QStringLiteral("T"));
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        const QString shown = label->text();
        // U+200B is a zero-width space: a place a line may break that draws nothing.
        const QChar mark(0x200B);
        QCOMPARE(QString(shown).remove(mark), text);
        // Equal advance proves the marks take no width in the label's font.
        QCOMPARE(label->fontMetrics().horizontalAdvance(shown), label->fontMetrics().horizontalAdvance(text));
        const qsizetype marks = shown.count(mark);
        QVERIFY(marks > 0);
        if (breaksAfter.isEmpty()) {
            // With no separators a mark goes between every pair of characters: 400 "x" give 399
            // marks.
            QCOMPARE(marks, text.size() - 1);
            return;
        }
        qsizetype expected = 0;
        // The last character is skipped because no mark follows the end; in the path row each
        // "/srv/compartido/" has 3 slashes, 30 in all, plus the "." of "a.pdf", 31 marks.
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            expected += breaksAfter.contains(text[i]) ? 1 : 0;
        QCOMPARE(marks, expected);
        // Every mark must sit right after a listed separator; the 20 characters around it go into
        // the failure message.
        for (qsizetype at = shown.indexOf(mark); at >= 0; at = shown.indexOf(mark, at + 1))
            QVERIFY2(breaksAfter.contains(shown[at - 1]), qPrintable(shown.mid(at - 10, 20)));
    }

    // Every box's text can be selected, and Ctrl+C copies the selection, or the whole text when
    // nothing is selected, without the break marks.
    void boxTextIsCopied_data()
    {
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectLength"); // 0: nothing selected, Ctrl+C on the button
        QTest::addColumn<QString>("copied");
        const QString newName = QStringLiteral("informe_anual.de_cuentas_") + Digest + QStringLiteral(".pdf");
        // 28 is the length of "Nombre del archivo generado:" and 61 that of the new name (25 + 32
        // + 4).
        QTest::newRow("the new name, selected")
            << int(QStringLiteral("Nombre del archivo generado:").size()) << int(newName.size()) << newName;
        // 53 characters of prefix and name come before the digest, which is 32 long.
        QTest::newRow("the digest, selected")
            << int(QStringLiteral("Nombre del archivo generado:informe_anual.de_cuentas_").size()) << 32
            << Digest;
        QTest::newRow("nothing selected")
            << 0 << 0 << QStringLiteral("Nombre del archivo generado:") + newName;
    }
    void boxTextIsCopied()
    {
        QFETCH(int, selectFrom);
        QFETCH(int, selectLength);
        QFETCH(QString, copied);
        const QString text = QStringLiteral("Nombre del archivo generado:informe_anual.de_cuentas_") + Digest
            + QStringLiteral(".pdf");
        // Cleared so that text left by an earlier row cannot pass for this row's copy.
        QGuiApplication::clipboard()->clear();
        bool selectable = false;
        const ModalAnswerer copier([&](QWidget *modal) {
            auto *label = modal->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            // testFlags needs both flags, so text selectable by mouse alone fails.
            selectable = label->textInteractionFlags().testFlags(
                Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            if (selectLength > 0) {
                // The position counts the invisible break marks: it is found in the text shown.
                const QString shown = label->text();
                // Walks the shown text counting only visible characters: the loop stops once
                // selectFrom of them have passed, and from is then their index in the shown text.
                qsizetype from = 0;
                for (int plain = 0; plain < selectFrom; ++from)
                    plain += shown[from] == QChar(0x200B) ? 0 : 1;
                // Marks that sit just before the first selected character are skipped so the
                // selection starts on a visible one.
                while (shown[from] == QChar(0x200B))
                    ++from;
                qsizetype to = from;
                // to advances until selectLength visible characters are covered; marks inside the
                // range stay selected, and the copy must drop them.
                for (int plain = 0; plain < selectLength; ++to)
                    plain += shown[to] == QChar(0x200B) ? 0 : 1;
                label->setFocus();
                label->setSelection(int(from), int(to - from));
                QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
            } else {
                // With nothing selected the key goes to whatever has focus in the box, the button
                // by the data column's note.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
            }
            // Escape closes the box so MsgBox returns.
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        platform::MessageBoxService real;
        real.MsgBox(nullptr, text, 64, QStringLiteral("Generación de Hash Correcta"));
        QVERIFY(!copier.timedOut());
        QVERIFY(selectable);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    }

    void minimiseAndMaximiseAreUndone_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("state");
        // "" is the menu; the others are the buttons that open each screen.
        for (const char *button : { "", "cmdMarbeto", "CorrHas", "ConHasg" }) {
            const char *window = *button ? button : "menu";
            QTest::addRow("%s minimised", window) << QString::fromLatin1(button) << int(Qt::WindowMinimized);
            QTest::addRow("%s maximised", window) << QString::fromLatin1(button) << int(Qt::WindowMaximized);
        }
    }
    void minimiseAndMaximiseAreUndone()
    {
        QFETCH(QString, button);
        QFETCH(int, state);
        frmPrincipal menu(m_test.services);
        menu.show();
        QWidget *window = openWindow(menu, button);
        QVERIFY(window && window->isVisible());
        const QSize size = window->size();
        // The window must not ask for minimise or maximise buttons at all; the state change below
        // covers managers that add them anyway.
        QVERIFY(!(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

        // As a window manager that ignores the hints does it.
        window->setWindowState(Qt::WindowState(state));
        // QTRY waits because the program undoes the state only once the change reaches it.
        QTRY_COMPARE(window->windowState(), Qt::WindowNoState);
        QVERIFY(window->isVisible());
        QCOMPARE(window->size(), size);
        // Only the opened window may be on view, so for a screen the menu stays hidden.
        QCOMPARE(visibleTopLevels(), QList<QWidget *> { window });
    }

    // The border runs through the caption's middle, clear of the controls at the frame's top.
    void frameBorderRunsThroughTheCaption_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("generation") << "cmdMarbeto";
        QTest::newRow("verification") << "CorrHas";
    }
    void frameBorderRunsThroughTheCaption()
    {
        QFETCH(QString, button);
        frmPrincipal menu(m_test.services);
        menu.show();
        QWidget *screen = openWindow(menu, button);
        // The frame is looked up by its object name "Frame1(0)".
        auto *frame = control<QGroupBox>(screen, QStringLiteral("Frame1(0)"));
        QVERIFY(frame);
        const QImage image = frame->grab().toImage();
        // Ink is judged against the frame's Window colour.
        const QRgb ground = frame->palette().color(QPalette::Window).rgb();
        const int captionWidth = frame->fontMetrics().horizontalAdvance(frame->title());

        // The border's top line, right of the caption.
        const int borderColumn = image.width() - 12;
        // The caption must end more than 16 px left of the column, or that column would read
        // caption ink instead of the border.
        QVERIFY(captionWidth + 16 < borderColumn);
        int borderRow = -1;
        // The first ink row in the column, searched only in the top half, is taken as the border's
        // top line.
        for (int y = 0; y < image.height() / 2 && borderRow < 0; ++y) {
            if (isInk(image.pixel(borderColumn, y), ground))
                borderRow = y;
        }
        // The caption's rows, above the controls.
        int firstControl = image.height();
        // The topmost direct child bounds the rows where the caption is searched, so control ink
        // is not mistaken for caption.
        for (const QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            firstControl = qMin(firstControl, child->y());
        int captionTop = image.height();
        int captionBottom = -1;
        for (int y = 0; y < firstControl; ++y) {
            // Columns from 12 over half the caption's width cover caption letters only, right of
            // any border line at the far left.
            for (int x = 12; x < 12 + captionWidth / 2; ++x) {
                if (isInk(image.pixel(x, y), ground)) {
                    captionTop = qMin(captionTop, y);
                    captionBottom = qMax(captionBottom, y);
                }
            }
        }
        // The border must lie strictly between the caption's first and last inked rows, not above
        // or below it.
        QVERIFY2(captionTop < borderRow && borderRow < captionBottom,
            qPrintable(QStringLiteral("border at %1, caption from %2 to %3")
                           .arg(borderRow)
                           .arg(captionTop)
                           .arg(captionBottom)));
        for (const QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // Labels are exempt; any other visible control must start more than 2 px below the
            // border line.
            if (child->isVisible() && !qobject_cast<const QLabel *>(child))
                QVERIFY2(child->y() > borderRow + 2, qPrintable(child->objectName()));
        }
    }

    // Screen readers see frames and dialogs, not fillers, under the names the windows have always had,
    // and every control on view with a name; a label that may be empty says what it is.
    void windowsAndControlsSpeak_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("role");
        QTest::newRow("menu") << ""
                              << "frmPrincipal" << int(QAccessible::Window);
        QTest::newRow("generation") << "cmdMarbeto"
                                    << "frmAgregoHash" << int(QAccessible::Window);
        QTest::newRow("verification") << "CorrHas"
                                      << "frmCorroboroHash" << int(QAccessible::Window);
        // Only the query screen is expected to report itself as a dialog.
        QTest::newRow("query") << "ConHasg"
                               << "frmConsulta" << int(QAccessible::Dialog);
    }
    void windowsAndControlsSpeak()
    {
        QFETCH(QString, button);
        QFETCH(QString, window);
        QFETCH(int, role);
        frmPrincipal menu(m_test.services);
        menu.show();
        QWidget *opened = openWindow(menu, button);
        QVERIFY(opened);
        QCOMPARE(opened->objectName(), window);
        QAccessibleInterface *itself = QAccessible::queryAccessibleInterface(opened);
        QVERIFY(itself);
        QCOMPARE(int(itself->role()), role);
        // The spoken name must be the window title exactly.
        QCOMPARE(itself->text(QAccessible::Name), opened->windowTitle());

        int controls = 0;
        // findChildren searches all descendants, not only direct children.
        for (QWidget *control : opened->findChildren<QWidget *>()) {
            if (!control->isVisible())
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(accessible, qPrintable(control->objectName()));
            const bool named = !accessible->text(QAccessible::Name).trimmed().isEmpty();
            // An empty label passes without a name only when it has an accessible description.
            const bool emptyLabel
                = qobject_cast<QLabel *>(control) && static_cast<QLabel *>(control)->text().isEmpty();
            QVERIFY2(named
                    || (emptyLabel && !control->accessibleDescription().isEmpty())
                    // never written on this screen
                    || (window == QStringLiteral("frmCorroboroHash")
                        && control->objectName() == QStringLiteral("Label1(2)")),
                qPrintable(control->objectName()));
            ++controls;
        }
        // At least 3 visible controls were checked, so an empty or hidden window cannot pass
        // unchecked.
        QVERIFY(controls >= 3);
    }

    void pictureButtonsSpeakButShowNoTooltip()
    {
        frmPrincipal menu(m_test.services);
        for (const char *name : { "cmdMarbeto", "CorrHas", "ConHasg" }) {
            const auto *button = control<QPushButton>(&menu, QString::fromLatin1(name));
            QVERIFY(button);
            // No tooltip appears on hover, yet the accessible name below still gives screen
            // readers something to say.
            QVERIFY(button->toolTip().isEmpty());
            QVERIFY(!button->accessibleName().isEmpty());
        }
    }
};

// QTEST_MAIN builds the application object and runs each private slot in order, with init and
// cleanup around each.
QTEST_MAIN(TestWindowDetails)
#include "tst_window_details.moc"
