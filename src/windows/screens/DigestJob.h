#pragma once

#include "platform/DigestServices.h"
#include "platform/Failure.h"
#include "platform/FileServices.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// One file's digest, read on a worker thread so that the window goes on painting and answering while
// a large file is read. As in Hash_Archivo, the component is made first and the lowest free file number
// is taken for the read; numbers are taken and given back on the window's thread only, and the worker
// reads through the OpenedFile the table lends it.
class DigestJob : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Digest, Failed, Cancelled };

    explicit DigestJob(const platform::DigestServices &services, QObject *parent = nullptr);
    // A read still going is stopped and waited for and its number given back; `finished` is not sent.
    ~DigestJob() override;

    // Makes the hashing object, opens `path` under the lowest free number and starts the read. What
    // these raise is raised here, with no number left open. Not while a read runs.
    void start(const QString &path);
    // Asks a running read to stop before its next chunk; it ends as Cancelled, even if it was done.
    void cancel();

    [[nodiscard]] bool isRunning() const { return m_thread != nullptr; }
    // Whether the running read was asked to stop; any thread may ask.
    [[nodiscard]] bool stopAsked() const { return m_stop.load(std::memory_order_relaxed); }
    [[nodiscard]] qint64 bytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }
    // The file's size when it was opened.
    [[nodiscard]] qint64 size() const { return m_size; }
    // The number the read holds; 0 when none.
    [[nodiscard]] int fileNumber() const { return m_lease.number(); }

    // After `finished`: the digest of an Outcome::Digest, the failure of an Outcome::Failed.
    [[nodiscard]] const QString &digest() const { return m_digest; }
    [[nodiscard]] const platform::Failure &failure() const { return m_failure; }

Q_SIGNALS:
    // On the window's thread, once the worker has ended and the file number is given back.
    void finished(DigestJob::Outcome outcome);

private:
    void workerEnded();
    void stopAndWait();
    // Waits for the worker, which has ended or been told to stop, and gives its number back.
    void endWorker();

    const platform::DigestServices &m_services;
    std::unique_ptr<platform::HashedData> m_hashed;
    QThread *m_thread = nullptr;
    platform::FileLease m_lease;
    qint64 m_size = 0;
    std::atomic<qint64> m_bytesRead { 0 };
    std::atomic<bool> m_stop { false };
    platform::Status m_status; // written by the worker, read once it has ended
    QString m_digest;
    platform::Failure m_failure;
};
