#pragma once

// What the tests of the three screens share: a fixture that opens a screen from a fresh menu, and a
// base class that runs each screen's layout and tab order tables.

#include "TestWindows.h"

#include "platform/FileServices.h"
#include "screens/frmAgregoHash.h"
#include "screens/frmCorroboroHash.h"
#include "shell/frmPrincipal.h"

#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

inline const QString NotFound53 = QStringLiteral("El archivo no se encuentra en el path seleccionado, \r\n"
                                                 "corrobore la ubicación del archivo al que quiere "
                                                 "generarle HASH");

// A menu on a fresh temporary folder, with scripted boxes and dialogs, and the screen it opens; driven
// through the controls' names as the user would drive it.
class ScreenFixture
{
public:
    ScreenFixture() { menu->show(); }
    ~ScreenFixture()
    {
        test.messages.statusProbe = nullptr;
        menu.reset();
        flushDeletes();
    }
    ScreenFixture(const ScreenFixture &) = delete;
    ScreenFixture &operator=(const ScreenFixture &) = delete;

    TestServices test;
    QTemporaryDir dir;
    std::unique_ptr<frmPrincipal> menu = std::make_unique<frmPrincipal>(test.services);
    QWidget *screen = nullptr;
    // The last path picked in the open-file dialog.
    QString picked;

    QString file(const QString &name) const { return QDir::toNativeSeparators(dir.filePath(name)); }
    QStringList filesInFolder() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    // Each file of the folder with its content, to show that nothing was renamed, made or written.
    QMap<QString, QByteArray> folderContents() const
    {
        QMap<QString, QByteArray> result;
        for (const QString &name : filesInFolder())
            result.insert(name, readFile(file(name)));
        return result;
    }

    // Opens a screen with a menu button; message boxes then record the text of `statusLabel`.
    void open(const QString &menuButton, const QString &statusLabel)
    {
        QTest::mouseClick(control<QPushButton>(menu.get(), menuButton), Qt::LeftButton);
        screen = menu->currentScreen();
        QVERIFY(screen);
        auto *status = control<QLabel>(screen, statusLabel);
        test.messages.statusProbe = [status] { return status ? status->text() : QString(); };
    }
    void click(const QString &name)
    {
        QTest::mouseClick(control<QPushButton>(screen, name), Qt::LeftButton);
        waitForRead();
    }
    // The digest is read off the window's thread: waits until a read that a click started has ended.
    void waitForRead()
    {
        const QPointer<Screen> reading = qobject_cast<Screen *>(screen);
        QTRY_VERIFY_WITH_TIMEOUT(!reading || !reading->isReading(), 120000);
    }
    QString text(const QString &name) const
    {
        if (auto *edit = control<QLineEdit>(screen, name))
            return edit->text();
        return control<QLabel>(screen, name)->text();
    }
    // Answers the open-file dialog of "Command1(0)" with `path`; an empty one is a cancel.
    void pick(const QString &path)
    {
        picked = path;
        test.dialogs.answers = { path };
        click(QStringLiteral("Command1(0)"));
    }
    ShownBox onlyBox() const
    {
        [&] { QCOMPARE(test.messages.shown.size(), 1); }();
        return test.messages.shown.value(0);
    }
};

// A step of a table row that prepares or spoils what a screen test then clicks on.
using ScreenStep = std::function<void(ScreenFixture &)>;
Q_DECLARE_METATYPE(ScreenStep)

// The tagging screens open their folder picker, which no control starts, to a class of this name.
class TestScreens
{
public:
    static QString BuscoCarpeta(frmAgregoHash &screen) { return screen.BuscoCarpeta(); }
    static void BuscoCarpeta(frmCorroboroHash &screen) { screen.BuscoCarpeta(); }
};

// A fresh fixture for each test, any Qt warning a failure, and file number 1 given back after each
// test. A screen's test class opens its screen in openScreen() and gives layout_data() (columns from
// addLayoutColumns()) and the order Tab should visit its controls in.
class ScreenTest : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<ScreenFixture> m_f;

    virtual void openScreen() = 0;
    virtual QStringList expectedTabOrder() const = 0;

    // Each row names a control, the widget it sits in and its place there, in pixels.
    static void addLayoutColumns()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
    }

private Q_SLOTS:
    void init()
    {
        failOnQtWarnings();
        m_f = std::make_unique<ScreenFixture>();
    }
    void cleanup()
    {
        QVERIFY(!platform::FileServices::process().isOpen(1));
        m_f.reset();
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        openScreen();
        auto *widget = control<QWidget>(m_f->screen, name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(), place);
    }

    // From the first control round to it again.
    void tabOrder()
    {
        openScreen();
        const QStringList order = expectedTabOrder();
        QStringList chain;
        QWidget *start = control<QWidget>(m_f->screen, order.value(0));
        QWidget *widget = start;
        while (widget) {
            if (order.contains(widget->objectName()))
                chain << widget->objectName();
            widget = widget->nextInFocusChain();
            if (widget == start || chain.size() > order.size())
                break;
        }
        QCOMPARE(chain, order);
    }
};
