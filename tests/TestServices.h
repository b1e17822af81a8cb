#pragma once

#include "platform/FolderBrowser.h"
#include "platform/Services.h"
#include "platform/VbError.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One message box as a window showed it, with what the status line read while it was open.
struct ShownBox
{
    QString text;
    int flags = 0;
    QString title;
    QString statusWhileOpen;
};

// Records every box and answers with the next scripted button (OK when none is left).
class ScriptedMessages : public platform::MessageBoxService
{
public:
    int MsgBox(QWidget *, const QString &prompt, int flags, const QString &title) override
    {
        shown.append({ prompt, flags, title, statusProbe ? statusProbe() : QString() });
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
    QStringList answers;
    QList<platform::FileDialogRequest> requests;
};

// Answers each folder browser with the next scripted folder (empty: a cancel) and counts releases.
class ScriptedFolders : public platform::FolderBrowserService
{
public:
    platform::ItemIdList *SHBrowseForFolder(const platform::BROWSEINFO &) override
    {
        const QString folder = answers.isEmpty() ? QString() : answers.takeFirst();
        return folder.isEmpty() ? nullptr : new platform::ItemIdList { folder };
    }
    void CoTaskMemFree(platform::ItemIdList *item) override
    {
        ++released;
        platform::FolderBrowserService::CoTaskMemFree(item);
    }
    QStringList answers;
    int released = 0;
};

// Services for tests: the process's file table, a hashing component that can be made unavailable,
// and scripted boxes and dialogs.
struct TestServices
{
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    ScriptedFolders folders;
    bool hashingAvailable = true;
    int hashingObjectsMade = 0;
    // Called each time a hashing object is made, that is when a digest begins.
    std::function<void()> onHashing;
    platform::Services services { { &platform::FileServices::process(),
        [this]() -> std::unique_ptr<platform::HashedData> {
            if (!hashingAvailable)
                throw platform::VbError(platform::CannotCreateComponent);
            ++hashingObjectsMade;
            if (onHashing)
                onHashing();
            return std::make_unique<platform::HashedData>();
        } },
        &messages, &dialogs, &folders };
};

// The number of the error that `work` raises; 0 when it raises none.
inline int raisedNumber(const std::function<void()> &work)
{
    try {
        work();
    } catch (const platform::VbError &error) {
        return error.number();
    }
    return 0;
}

inline QByteArray md5Upper(const QByteArray &content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex().toUpper();
}

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lets a test reach a window and its controls by the names they carry.
#include <QApplication>
#include <QWidget>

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
