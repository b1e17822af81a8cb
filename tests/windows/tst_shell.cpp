/*
 * Exercises the main menu window frmPrincipal and the three screens it opens. It uses test
 * services that last the whole run, and some tests read their recorded file-dialog requests and
 * message boxes. Most tests build their own menu as a local. cleanup then flushes pending
 * deletions and requires that no top-level window is still visible, so a test must close every
 * screen it opens. Checks cover size and centring, tab order, picture buttons and their focus
 * ring, opening and leaving each screen, the Enter and Return keys, closing by the window system
 * and by quitting, and the centring arithmetic.
 */
#include "TestWindows.h"

#include "platform/CentrarForm.h"
#include "platform/Contrast.h"
#include "shell/Startup.h"
#include "shell/frmPrincipal.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

class TestShell : public QObject
{
    Q_OBJECT

private:
    TestServices m_test;

    static QPoint displayCentre() { return QGuiApplication::primaryScreen()->geometry().center(); }
    // The frame centre may differ from the display centre by one pixel on either axis, because
    // centring can land on a half pixel: a size one larger than the room gives an edge of 0.5.
    static void verifyCentred(QWidget *window)
    {
        const QPoint offset = window->frameGeometry().center() - displayCentre();
        QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
            qPrintable(
                window->objectName() + QStringLiteral(" off by %1,%2").arg(offset.x()).arg(offset.y())));
    }
    static void clickButton(QWidget *window, const QString &name)
    {
        // A missing button fails the test with its name as the message, and the helper returns
        // before clicking.
        auto *button = control<QPushButton>(window, name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() { configureApplication(); }
    void init() { failOnQtWarnings(); }

    void cleanup()
    {
        flushDeletes();
        QVERIFY(visibleTopLevels().isEmpty());
    }

    void startUpShowsTheMenuAloneCentred()
    {
        frmPrincipal menu(m_test.services);
        menu.show();
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        QCOMPARE(visibleTopLevels(), QList<QWidget *> { &menu });
        QCOMPARE(menu.windowTitle(), QStringLiteral("Marbeto V1.2"));
        QCOMPARE(menu.size(), QSize(419, 205));
        // Equal minimum and maximum sizes mean the menu cannot be resized.
        QCOMPARE(menu.minimumSize(), menu.maximumSize());
        QVERIFY(!(menu.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        verifyCentred(&menu);
    }

    void menuTabOrder()
    {
        frmPrincipal menu(m_test.services);
        menu.show();
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        QStringList order;
        // Starts from whichever widget holds focus after activation, so the first name checks the
        // initial focus as well as the order after two Tab presses.
        for (int i = 0; i < 3; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order, (QStringList { "cmdMarbeto", "CorrHas", "ConHasg" }));
    }

    // The buttons are pictures that carry their text for screen readers; the banner fills the window.
    void menuPictures()
    {
        frmPrincipal menu(m_test.services);
        menu.show();
        const auto *generate = control<QPushButton>(&menu, QStringLiteral("cmdMarbeto"));
        QVERIFY(generate->text().isEmpty());
        QCOMPARE(generate->accessibleName(), QStringLiteral("Generar Hash"));
        QCOMPARE(generate->geometry(), QRect(224, 44, 178, 33));
        QVERIFY(!generate->icon().isNull());
        const auto *banner = control<QLabel>(&menu, QStringLiteral("Image1"));
        QCOMPARE(banner->pixmap().size(), QSize(420, 213));
        // Placed 8 pixels above the top, the 213-pixel banner ends exactly at the menu's 205-pixel
        // height.
        QCOMPARE(banner->geometry().topLeft(), QPoint(0, -8));
    }

    // The focused picture button has a ring at least 3:1 against the banner around it; the others none.
    void menuFocusIsPlain()
    {
        frmPrincipal menu(m_test.services);
        menu.show();
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        const QImage banner = control<QLabel>(&menu, QStringLiteral("Image1"))->pixmap().toImage();
        for (const QString &name : { QStringLiteral("cmdMarbeto"), QStringLiteral("CorrHas") }) {
            auto *button = control<QPushButton>(&menu, name);
            button->setFocus();
            QTRY_VERIFY(button->hasFocus());
            const QImage focused = button->grab().toImage();
            // The ring colour is sampled one pixel in from the left edge, halfway down the grabbed
            // button.
            const QColor ring = focused.pixelColor(1, focused.height() / 2);
            // Around the button, on the banner (drawn 8 pixels higher than the window's client area).
            const QRect around = button->geometry().translated(0, 8).adjusted(-2, -2, 2, 2);
            for (const QPoint at :
                { around.topLeft(), around.bottomRight(), QPoint(around.left(), around.center().y()) })
                QVERIFY2(platform::contrastRatio(ring, banner.pixelColor(at)) >= 3.0, qPrintable(name));
            // ConHasg takes the focus, which is why it is not among the buttons checked; the grab
            // must then differ from the focused one, showing the ring has gone.
            control<QPushButton>(&menu, QStringLiteral("ConHasg"))->setFocus();
            QTRY_VERIFY(!button->hasFocus());
            QVERIFY(button->grab().toImage() != focused);
        }
    }

    void eachButtonOpensItsScreen_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("clientArea");
        QTest::newRow("generation") << "cmdMarbeto"
                                    << "frmAgregoHash"
                                    << "Generador de Hash" << QSize(504, 168);
        QTest::newRow("verification") << "CorrHas"
                                      << "frmCorroboroHash"
                                      << "Corroboración de Hash" << QSize(683, 219);
        QTest::newRow("query") << "ConHasg"
                               << "frmConsulta"
                               << "Consulta de Hash" << QSize(385, 169);
    }
    void eachButtonOpensItsScreen()
    {
        QFETCH(QString, button);
        QFETCH(QString, screen);
        QFETCH(QString, title);
        QFETCH(QSize, clientArea);
        frmPrincipal menu(m_test.services);
        menu.show();
        menu.move(menu.pos() + QPoint(37, -21)); // the user moved the menu
        // Recorded after the move, so the last check shows that leaving a screen puts the menu
        // back where the user left it, not re-centred.
        const QPoint menuPlace = menu.pos();

        // A second visit checks that a screen opens again after the first was deleted, and that it
        // is centred again despite the move below.
        for (int visit = 0; visit < 2; ++visit) {
            clickButton(&menu, button);
            QWidget *opened = topLevel(screen);
            QVERIFY(opened);
            QCOMPARE(visibleTopLevels(), QList<QWidget *> { opened });
            QCOMPARE(opened->windowTitle(), title);
            QCOMPARE(opened->size(), clientArea);
            // Screens offer no close button, so each visit leaves through cmdSalir.
            QVERIFY(!(opened->windowFlags() & Qt::WindowCloseButtonHint));
            verifyCentred(opened);
            QCOMPARE(
                control<QPushButton>(opened, QStringLiteral("cmdSalir"))->text(), QStringLiteral("Salir"));

            // The hidden menu cannot open a second screen.
            clickButton(&menu, QStringLiteral("ConHasg"));
            QCOMPARE(menu.currentScreen(), opened);

            opened->move(opened->pos() + QPoint(50, 50)); // moved, but comes back centred next visit
            clickButton(opened, QStringLiteral("cmdSalir"));
            // currentScreen is checked only after pending deletions are processed.
            flushDeletes();
            QVERIFY(!menu.currentScreen());
            QCOMPARE(visibleTopLevels(), QList<QWidget *> { &menu });
            QCOMPARE(menu.pos(), menuPlace);
        }
    }

    // Enter and Return click the button that has the focus, on the menu and on the screens; in a text
    // box they click nothing.
    void enterClicksTheFocusedButton_data()
    {
        QTest::addColumn<QString>("opener"); // the menu button that opens the screen; empty: the menu
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("onView"); // the window on view afterwards
        QTest::addColumn<int>("dialogs"); // open-file dialogs shown
        const int enter = Qt::Key_Enter;
        const int ret = Qt::Key_Return;
        QTest::newRow("menu, Return on cmdMarbeto") << ""
                                                    << "cmdMarbeto" << ret << "frmAgregoHash" << 0;
        QTest::newRow("menu, Enter on CorrHas") << ""
                                                << "CorrHas" << enter << "frmCorroboroHash" << 0;
        QTest::newRow("menu, Return on ConHasg") << ""
                                                 << "ConHasg" << ret << "frmConsulta" << 0;
        QTest::newRow("generation, Return on Command1(0)") << "cmdMarbeto"
                                                           << "Command1(0)" << ret << "frmAgregoHash" << 1;
        QTest::newRow("generation, Return on Command1(2)") << "cmdMarbeto"
                                                           << "Command1(2)" << ret << "frmAgregoHash" << 0;
        QTest::newRow("verification, Enter on Command1(0)")
            << "CorrHas"
            << "Command1(0)" << enter << "frmCorroboroHash" << 1;
        QTest::newRow("query, Return on cmdSel") << "ConHasg"
                                                 << "cmdSel" << ret << "frmConsulta" << 1;
        QTest::newRow("query, Return on cmdSalir") << "ConHasg"
                                                   << "cmdSalir" << ret << "frmPrincipal" << 0;
        QTest::newRow("generation, Return in Text1(0)") << "cmdMarbeto"
                                                        << "Text1(0)" << ret << "frmAgregoHash" << 0;
    }
    void enterClicksTheFocusedButton()
    {
        QFETCH(QString, opener);
        QFETCH(QString, focused);
        QFETCH(int, key);
        QFETCH(QString, onView);
        QFETCH(int, dialogs);
        // m_test lives as long as the test object, so requests and messages recorded by earlier
        // rows are cleared before this row's are counted.
        m_test.dialogs.requests.clear();
        m_test.messages.shown.clear();
        frmPrincipal menu(m_test.services);
        menu.show();
        QWidget *window = &menu;
        if (!opener.isEmpty()) {
            clickButton(&menu, opener);
            window = menu.currentScreen();
            QVERIFY(window);
        }
        // Activation is awaited first, so that the focus set below can become the application's
        // focus widget.
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *target = control<QWidget>(window, focused);
        QVERIFY(target);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        // Enter is sent with the keypad modifier, as the keypad key reports it; Return is sent
        // with none.
        QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        flushDeletes();

        QList<QString> shown;
        for (const QWidget *widget : visibleTopLevels())
            shown << widget->objectName();
        // Compared as the full list of visible windows, so a row also fails if the menu is still
        // on view beside the screen.
        QCOMPARE(shown, QList<QString> { onView });
        QCOMPARE(m_test.dialogs.requests.size(), dialogs);
        // "Generar Hash " with no file says so in a box; nothing else shows one.
        QCOMPARE(m_test.messages.shown.size(), focused == QStringLiteral("Command1(2)") ? 1 : 0);
    }

    void screenClosedByTheWindowSystemReturnsToMenu()
    {
        frmPrincipal menu(m_test.services);
        menu.show();
        clickButton(&menu, QStringLiteral("CorrHas"));
        QVERIFY(menu.currentScreen());
        menu.currentScreen()->close();
        flushDeletes();
        QVERIFY(!menu.currentScreen());
        QCOMPARE(visibleTopLevels(), QList<QWidget *> { &menu });
    }

    void closingTheMenuEndsTheProgram()
    {
        frmPrincipal menu(m_test.services);
        menu.show();
        bool ended = false;
        // Both zero-delay timers wait for the exec call below; ended records that the loop ran the
        // second one before returning.
        QTimer::singleShot(0, &menu, &QWidget::close);
        QTimer::singleShot(0, [&] { ended = true; });
        QTimer guard;
        guard.setSingleShot(true);
        // If closing the menu does not end the loop within five seconds, the guard ends it with 99
        // so the comparison below fails instead of hanging.
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(ended);
        QVERIFY(visibleTopLevels().isEmpty());
    }

    void centrarFormAllowsNegativeAndFractionalPlaces()
    {
        // Both expectations match the first size minus the second, divided by the third: (101 −
        // 100) / 2 = 0.5 and (15000 − 18000) / 2 = −1500, with no rounding and no clamping at
        // zero.
        QCOMPARE(mdl_general::centredEdge(101.0f, 100.0f, 2), 0.5f);
        QCOMPARE(mdl_general::centredEdge(15000.0f, 18000.0f, 2), -1500.0f);

        const QRect display = QGuiApplication::primaryScreen()->geometry();
        QWidget large;
        // Larger than the display on both axes, the window can only be centred by putting its
        // frame's left and top edges before the display's.
        large.resize(display.width() + 200, display.height() + 100);
        mdl_general::Centrar_Form(large, 2, 2);
        QVERIFY(large.frameGeometry().left() < display.left());
        QVERIFY(large.frameGeometry().top() < display.top());
        QCOMPARE(large.frameGeometry().center(), display.center());
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
