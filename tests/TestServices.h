#pragma once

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

// Services for tests: the process's file table, a hashing component that can be made unavailable,
// and scripted boxes and dialogs.
struct TestServices
{
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    bool hashingAvailable = true;
    int hashingObjectsMade = 0;
    platform::Services services { &platform::FileServices::process(),
                                  [this]() -> std::unique_ptr<platform::HashedData> {
                                      if (!hashingAvailable)
                                          throw platform::VbError(platform::CannotCreateComponent);
                                      ++hashingObjectsMade;
                                      return std::make_unique<platform::HashedData>();
                                  },
                                  &messages, &dialogs, nullptr };
};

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
