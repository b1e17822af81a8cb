#include "screens/DigestJob.h"

#include "digest/HashStream.h"

#include <QThread>

DigestJob::DigestJob(const platform::DigestServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{ }

DigestJob::~DigestJob()
{
    stopAndWait();
}

void DigestJob::start(const QString &path)
{
    Q_ASSERT(!m_thread);
    // The component first: when it cannot be had, no file is opened.
    m_hashed = digest::newMd5(m_services.createHashedData);
    m_lease = m_services.files->lease(path, platform::OpenAccess::Read);
    // No window code may close the number under the read; the worker reads by offset through the file
    // the lease shares, never through a Qt device of the window's thread.
    m_lease.holdForRead();
    const std::shared_ptr<const platform::OpenedFile> file = m_lease.shared();
    m_size = file->identityAtOpen().size;
    m_bytesRead = 0;
    m_stop = false;
    m_status.reset();
    m_digest.clear();
    m_failure = {};
    m_thread = QThread::create([this, file] {
        m_status = digest::hashOpenedFile(*file, *m_hashed, { &m_bytesRead, &m_stop });
    });
    m_thread->setObjectName(QStringLiteral("digest"));
    // Sent from the worker, received here on the window's thread.
    connect(m_thread, &QThread::finished, this, &DigestJob::workerEnded);
    m_thread->start();
}

void DigestJob::cancel()
{
    if (m_thread)
        m_stop = true;
}

void DigestJob::workerEnded()
{
    if (!m_thread)
        return;
    endWorker();

    Outcome outcome = Outcome::Digest;
    if (m_stop.load()) {
        outcome = Outcome::Cancelled;
    } else if (m_status) {
        outcome = Outcome::Failed;
        m_failure = *m_status;
    } else {
        m_digest = m_hashed->Value();
    }
    m_hashed.reset();
    Q_EMIT finished(outcome);
}

void DigestJob::stopAndWait()
{
    if (!m_thread)
        return;
    m_stop = true;
    endWorker();
}

void DigestJob::endWorker()
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_lease.release();
}
