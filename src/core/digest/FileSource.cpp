#include "digest/FileSource.h"

#include <cerrno>

#include <unistd.h>

namespace digest {

FileSource::FileSource(
    std::unique_ptr<platform::OpenedFile> file, ReadOutcome &outcome, const ReadWatch &watch)
    : m_file(std::move(file))
    , m_outcome(outcome)
    , m_watch(watch)
    , m_fd(m_file->handle())
{ }

FileSource::~FileSource()
{
    m_outcome.file = std::move(m_file);
}

std::ptrdiff_t FileSource::read(std::byte *into, std::size_t max)
{
    if (m_watch.stop && m_watch.stop->load(std::memory_order_relaxed)) {
        m_outcome.failure = cancelled();
        return -ECANCELED;
    }
    ssize_t got = 0;
    do {
        // By offset, so that nothing else about the descriptor matters.
        got = ::pread(m_fd, into, max, off_t(m_offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return -errno;
    if (got > 0) {
        m_offset += got;
        if (m_watch.bytesRead)
            m_watch.bytesRead->fetch_add(got, std::memory_order_relaxed);
        return got;
    }
    const auto now = m_file->identityNow();
    if (!now)
        m_outcome.failure = now.failure();
    else if (!now->sameState(m_file->identityAtOpen()) || m_offset != now->size)
        m_outcome.failure = platform::changedWhileReading();
    // A failure found here ends the job with no digest at all.
    return m_outcome.failure ? -ESTALE : 0;
}

platform::Result<QString> engineDigest(const md5mb::Result &result, const ReadOutcome &outcome)
{
    if (outcome.failure)
        return *outcome.failure;
    if (!result.ok())
        return platform::failureFromErrno(-result.error);
    return hexDigest(result.digest);
}

QString hexDigest(const md5mb::Digest &digest)
{
    static constexpr char16_t Hex[] = u"0123456789ABCDEF";
    QString text(2 * qsizetype(digest.size()), Qt::Uninitialized);
    QChar *out = text.data();
    for (const std::uint8_t byte : digest) {
        *out++ = QChar(Hex[byte >> 4]);
        *out++ = QChar(Hex[byte & 15]);
    }
    return text;
}

} // namespace digest
