#pragma once

// Helpers for the tests of the windows: scripted boxes, dialogs and folder browsers, reaching windows
// and controls by name, and answering modal windows.

#include "TestSupport.h"

#include "platform/Desktop.h"
#include "platform/FolderBrowser.h"
#include "platform/Services.h"

#include <QApplication>
#include <QList>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <chrono>
#include <optional>

// One message box as a window showed it, with what the status line read while it was open.
struct ShownBox
{
    QString text;
    int flags = 0;
    QString title;
    QString statusWhileOpen;
    QStringList names; // the list below the text, when there is one
};

// Records every box, and the list of names under it, and answers with the next scripted button (OK
// when none is left).
class ScriptedMessages : public platform::MessageBoxService
{
public:
    int MsgBox(QWidget *, const QString &prompt, int flags, const QString &title) override
    {
        return MsgBoxWithList(nullptr, prompt, flags, title, {});
    }
    int MsgBoxWithList(
        QWidget *, const QString &prompt, int flags, const QString &title, const QStringList &names) override
    {
        shown.append({ prompt, flags, title, statusProbe ? statusProbe() : QString(), names });
        return answers.isEmpty() ? platform::vbOK : answers.takeFirst();
    }
    QList<ShownBox> shown;
    QList<int> answers;
    std::function<QString()> statusProbe;
};

// Answers each open-file dialog with the next scripted path; an empty text is a cancel.
class ScriptedDialogs : public platform::FileDialogService
{
public:
    QString askOpenFile(QWidget *, const platform::FileDialogRequest &request) override
    {
        requests.append(request);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString askSaveFile(QWidget *, const platform::FileDialogRequest &request) override
    {
        requests.append(request);
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    QStringList askOpenFiles(QWidget *, const platform::FileDialogRequest &request) override
    {
        requests.append(request);
        return filesAnswers.isEmpty() ? QStringList() : filesAnswers.takeFirst();
    }
    QString askFolder(QWidget *, const platform::FileDialogRequest &request) override
    {
        requests.append(request);
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }
    QStringList answers;
    QStringList saveAnswers;
    QList<QStringList> filesAnswers;
    QStringList folderAnswers;
    QList<platform::FileDialogRequest> requests;
};

// Answers each folder browser with the next scripted folder (none left, or std::nullopt: a cancel),
// records what it was asked and tells the releases of the items it gave from any other.
class ScriptedFolders : public platform::FolderBrowserService
{
public:
    platform::ItemIdList *SHBrowseForFolder(const platform::BROWSEINFO &info) override
    {
        received = info;
        ++shown;
        const std::optional<QString> answer = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        if (!answer)
            return nullptr;
        given.append(new platform::ItemIdList { *answer });
        return given.last();
    }
    bool SHGetPathFromIDList(const platform::ItemIdList *item, QString &buffer) override
    {
        bufferAsked = buffer;
        return systemGivesPath && FolderBrowserService::SHGetPathFromIDList(item, buffer);
    }
    void CoTaskMemFree(platform::ItemIdList *item) override
    {
        if (given.removeOne(item))
            ++released;
        else
            ++strayFrees;
        FolderBrowserService::CoTaskMemFree(item);
    }

    QList<std::optional<QString>> answers;
    bool systemGivesPath = true;
    platform::BROWSEINFO received;
    QString bufferAsked;
    QList<platform::ItemIdList *> given; // handed out and not released yet
    int shown = 0;
    int released = 0;
    int strayFrees = 0;
};

// Records the folders the windows asked the desktop to open, and opens none.
class ScriptedDesktop : public platform::DesktopService
{
public:
    bool openFolder(const QString &folder) override
    {
        opened.append(folder);
        return true;
    }
    QStringList opened;
};

// Services for tests: the process's file table, a hashing component that can be made unavailable,
// and scripted boxes and dialogs.
struct TestServices
{
    TestServices() = default;
    TestServices(const TestServices &) = delete; // the services point into this one
    TestServices &operator=(const TestServices &) = delete;

    ScriptedHashing hashing;
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    ScriptedFolders folders;
    ScriptedDesktop desktop;
    platform::Services services { { &platform::FileServices::process(), hashing.factory() }, &messages,
        &dialogs, &folders, &desktop, {} };
};

// Any Qt warning fails the running test; to be called from init(), as Qt forgets it after each test.
// The offscreen platform's notes on what it cannot do (raise a window, pass size hints on) are let
// through: the platform gives them whatever our code does.
inline void failOnQtWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support )")));
}

// The shown top-level window of that name.
inline QWidget *topLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && !widget->testAttribute(Qt::WA_WState_Hidden))
            return widget;
    }
    return nullptr;
}

inline QList<QWidget *> visibleTopLevels()
{
    QList<QWidget *> result;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            result.append(widget);
    }
    return result;
}

template <class T> T *control(QWidget *window, const QString &name)
{
    return window ? window->findChild<T *>(name) : nullptr;
}

// Runs the deferred deletions that unloading a screen leaves.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Hands the next modal window to `act` as soon as it is up, however long that takes. Whatever is still
// modal after `patience`, and after each further `patience`, is closed (a box over a dialog first, then
// the dialog), so that a window left open cannot hold the test; timedOut() tells.
class ModalAnswerer
{
public:
    explicit ModalAnswerer(
        std::function<void(QWidget *)> act, std::chrono::milliseconds patience = std::chrono::seconds(5))
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this, act = std::move(act)] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                m_poll.stop();
                act(modal);
            }
        });
        m_poll.start(20);
        QObject::connect(&m_patience, &QTimer::timeout, &m_patience, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                m_timedOut = true;
                modal->close();
            }
        });
        m_patience.start(patience);
    }
    bool timedOut() const { return m_timedOut; }

private:
    QTimer m_poll;
    QTimer m_patience;
    bool m_timedOut = false;
};
