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
    auto &files = *m_services.files;
    const int number = files.FreeFile();
    files.Open(number, path, platform::OpenAccess::Read);
    m_number = number;

    platform::OpenedFile &file = files.opened(number);
    m_size = file.identityAtOpen().size;
    m_bytesRead = 0;
    m_stop = false;
    m_status.reset();
    m_digest.clear();
    m_failure = {};
    m_thread = QThread::create([this, &file] {
        m_status = digest::hashOpenedFile(file, *m_hashed, { &m_bytesRead, &m_stop });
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
    m_services.files->Close(m_number);
    m_number = 0;
}
