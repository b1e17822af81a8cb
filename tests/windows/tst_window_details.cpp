// What a person sees of the windows beyond their work: message boxes that break lines only where the
// text does, windows that stay on view, frame borders through their captions, picture buttons.
#include "TestSupport.h"
#include "TestWindows.h"

#include "Texts.h"
#include "platform/MessageBox.h"
#include "shell/frmPrincipal.h"

#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {

const QString Digest = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// Opens the named window: the menu itself, or the screen its button opens.
QWidget *openWindow(frmPrincipal &menu, const QString &button)
{
    if (button.isEmpty())
        return &menu;
    QTest::mouseClick(control<QPushButton>(&menu, button), Qt::LeftButton);
    return menu.currentScreen();
}

// Whether a pixel is drawn in something other than the window's ground.
bool isInk(QRgb pixel, QRgb ground)
{
    return qAlpha(pixel) > 128
        && (qAbs(qRed(pixel) - qRed(ground)) > 40 || qAbs(qGreen(pixel) - qGreen(ground)) > 40
            || qAbs(qBlue(pixel) - qBlue(ground)) > 40);
}

} // namespace

class TestWindowDetails : public QObject
{
    Q_OBJECT

private:
    TestServices m_test;

private Q_SLOTS:
    void cleanup() { flushDeletes(); }

    // The real box, looked at once it is on screen.
    void messageBoxBreaksLinesOnlyWhereTheTextDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("fitsTheScreen");
        QTest::newRow("verification question")
            << QStringLiteral("El HASH obtenido del archivo solicitado no es valido\r\n(HASH del archivo: ")
                + Digest + QStringLiteral("\r\nHASH obtenido tras la verificación: ") + Digest
                + QStringLiteral(")\r\n\r\nDesea cambiarlo?")
            << 292 << true;
        QTest::newRow("generation succeeded")
            << QStringLiteral(
                   "Hash generado exitosamente\r\nNombre del archivo generado:informe anual de cuentas_")
                + Digest + QStringLiteral(".pdf")
            << 64 << true;
        QTest::newRow("not tagged") << texts::notTagged() << 16 << true;
        QTest::newRow("not found") << texts::fileNotFound() << 48 << true;
        QTest::newRow("wider than the screen")
            << QStringLiteral("palabra ").repeated(200) + QStringLiteral("\r\nfin") << 48 << false;
    }
    void messageBoxBreaksLinesOnlyWhereTheTextDoes()
    {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(bool, fitsTheScreen);
        const QStringList lines = text.split(QStringLiteral("\r\n"));

        bool seen = false;
        int widestLine = 0;
        int labelWidth = 0;
        QRect box;
        QRect available;
        QTimer looker;
        looker.setInterval(20);
        connect(&looker, &QTimer::timeout, this, [&] {
            auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!shown)
                return;
            looker.stop();
            seen = true;
            const auto *label = shown->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            for (const QString &line : lines)
                widestLine = qMax(widestLine, label->fontMetrics().horizontalAdvance(line));
            labelWidth = label->contentsRect().width();
            box = shown->frameGeometry();
            available = shown->screen()->availableGeometry();
            QTest::keyClick(shown, Qt::Key_Return);
        });
        looker.start();
        QWidget parent;
        parent.setGeometry(120, 90, 500, 200);
        parent.show();
        platform::MessageBoxService real;
        real.MsgBox(&parent, text, flags, QStringLiteral("Título"));

        QVERIFY(seen);
        QVERIFY2(available.contains(box),
            qPrintable(
                QStringLiteral("box %1 wide on a screen of %2").arg(box.width()).arg(available.width())));
        if (fitsTheScreen) {
            QVERIFY2(labelWidth >= widestLine,
                qPrintable(
                    QStringLiteral("a line of %1 px in a label of %2").arg(widestLine).arg(labelWidth)));
            // Still centred on the window it belongs to.
            QVERIFY2(qAbs(box.center().x() - parent.geometry().center().x()) <= 2,
                qPrintable(QStringLiteral("box centred at %1, its window at %2")
                               .arg(box.center().x())
                               .arg(parent.geometry().center().x())));
        } else {
            QCOMPARE(box.width(), available.width());
        }
    }

    void minimiseAndMaximiseAreUndone_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("state");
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
        QVERIFY(!(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

        // As a window manager that ignores the hints does it.
        window->setWindowState(Qt::WindowState(state));
        QTRY_COMPARE(window->windowState(), Qt::WindowNoState);
        QVERIFY(window->isVisible());
        QCOMPARE(window->size(), size);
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
        auto *frame = control<QGroupBox>(screen, QStringLiteral("Frame1(0)"));
        QVERIFY(frame);
        const QImage image = frame->grab().toImage();
        const QRgb ground = frame->palette().color(QPalette::Window).rgb();
        const int captionWidth = frame->fontMetrics().horizontalAdvance(frame->title());

        // The border's top line, right of the caption.
        const int borderColumn = image.width() - 12;
        QVERIFY(captionWidth + 16 < borderColumn);
        int borderRow = -1;
        for (int y = 0; y < image.height() / 2 && borderRow < 0; ++y) {
            if (isInk(image.pixel(borderColumn, y), ground))
                borderRow = y;
        }
        // The caption's rows, above the controls.
        int firstControl = image.height();
        for (const QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            firstControl = qMin(firstControl, child->y());
        int captionTop = image.height();
        int captionBottom = -1;
        for (int y = 0; y < firstControl; ++y) {
            for (int x = 12; x < 12 + captionWidth / 2; ++x) {
                if (isInk(image.pixel(x, y), ground)) {
                    captionTop = qMin(captionTop, y);
                    captionBottom = qMax(captionBottom, y);
                }
            }
        }
        QVERIFY2(captionTop < borderRow && borderRow < captionBottom,
            qPrintable(QStringLiteral("border at %1, caption from %2 to %3")
                           .arg(borderRow)
                           .arg(captionTop)
                           .arg(captionBottom)));
        for (const QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && !qobject_cast<const QLabel *>(child))
                QVERIFY2(child->y() > borderRow + 2, qPrintable(child->objectName()));
        }
    }

    void pictureButtonsSpeakButShowNoTooltip()
    {
        frmPrincipal menu(m_test.services);
        for (const char *name : { "cmdMarbeto", "CorrHas", "ConHasg" }) {
            const auto *button = control<QPushButton>(&menu, QString::fromLatin1(name));
            QVERIFY(button);
            QVERIFY(button->toolTip().isEmpty());
            QVERIFY(!button->accessibleName().isEmpty());
        }
    }
};

QTEST_MAIN(TestWindowDetails)
#include "tst_window_details.moc"
