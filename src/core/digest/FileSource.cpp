#include "digest/FileSource.h"

#include "platform/SystemErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace digest {

FileSource::FileSource(std::unique_ptr<platform::OpenedFile> file, const ReadWatch &watch)
    : m_file(std::move(file))
    , m_watch(watch)
{ }

std::ptrdiff_t FileSource::read(std::byte *into, std::size_t max)
{
    if (m_watch.stop && m_watch.stop->load(std::memory_order_relaxed)) {
        m_failure = cancelled();
        return -ECANCELED;
    }
    // Once the size it had when opened is read, the end check tells whether there is more: one read
    // fewer per file, and a file that grew since is caught there as changed.
    const qint64 size = m_file->identityAtOpen().size;
    if (size > 0 && m_offset == size) {
        m_failure = checkReadEnd(*m_file, m_offset);
        return m_failure ? -ESTALE : 0;
    }
    // By offset, so that nothing else about the descriptor matters.
    const std::ptrdiff_t got = m_file->readAt(reinterpret_cast<char *>(into), max, m_offset);
    if (got < 0)
        return got;
    if (got > 0) {
        m_offset += got;
        if (m_watch.bytesRead)
            m_watch.bytesRead->fetch_add(got, std::memory_order_relaxed);
        return got;
    }
    m_failure = checkReadEnd(*m_file, m_offset);
    // A failure found here ends the job with no digest at all.
    return m_failure ? -ESTALE : 0;
}

bool FileSource::landed(std::size_t count)
{
    if (m_watch.stop && m_watch.stop->load(std::memory_order_relaxed)) {
        m_failure = cancelled();
        return false;
    }
    m_offset += qint64(count);
    if (m_watch.bytesRead)
        m_watch.bytesRead->fetch_add(qint64(count), std::memory_order_relaxed);
    if (count > 0)
        platform::afterRead(*m_file, m_offset);
    return true;
}

const platform::Status &FileSource::endCheck()
{
    m_failure = checkReadEnd(*m_file, m_offset);
    return m_failure;
}

platform::Result<QString> engineDigest(const md5mb::JobResult &result, const FileSource *source)
{
    // What the source found outweighs the engine's code for it: the code only stopped the job.
    if (source && source->failure())
        return *source->failure();
    if (!result.ok())
        return platform::failureFromErrno(-result.error);
    return hexDigest(result.digest);
}

QString hexDigest(const md5mb::Digest &digest)
{
    // Written straight into the text: one allocation a file, not three.
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    QString text(qsizetype(2 * digest.size()), Qt::Uninitialized);
    QChar *out = text.data();
    for (const std::uint8_t byte : digest) {
        *out++ = QChar(Digits[byte >> 4]);
        *out++ = QChar(Digits[byte & 15]);
    }
    return text;
}

} // namespace digest
