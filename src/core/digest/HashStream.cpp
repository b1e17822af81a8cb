#include "digest/HashStream.h"

#include "platform/SystemErrors.h"
#include "platform/VbError.h"

#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace digest {

platform::Status checkReadEnd(const platform::OpenedFile &file, qint64 total)
{
    // A writer let in during the read may not have written yet: what it may have written is unknown.
    if (auto broken = file.leaseKept())
        return broken;
    const auto now = file.identityNow();
    if (!now)
        return now.failure();
    const platform::FileIdentity &atOpen = file.identityAtOpen();
    if (!now->sameFile(atOpen) || now->modifiedNs != atOpen.modifiedNs || now->changedNs != atOpen.changedNs
        || now->kind != atOpen.kind)
        return platform::changedWhileReading();
    if (now->size == atOpen.size && total == now->size)
        return std::nullopt;
    // Files the kernel makes up as they are read (/proc, /sys) say a size of their own (0, 4096) and
    // hold what they hold: there the times alone tell a change. Asked only here, so that files whose
    // sizes agree cost nothing more.
    if (file.sizeMeansNothing())
        return std::nullopt;
    return platform::changedWhileReading();
}

std::unique_ptr<platform::HashedData> newMd5(const platform::HashedDataFactory &createHashedData)
{
    auto hashed = createHashedData();
    hashed->setAlgorithm(platform::HashedData::CAPICOM_HASH_ALGORITHM_MD5);
    return hashed;
}

platform::Failure cancelled()
{
    return { platform::PathAccess, QStringLiteral("Lectura cancelada") };
}

namespace {

// Reads a whole open file in chunks and hands each to `feed`: the one loop under every digest.
template <class Feed>
platform::Status readWhole(const platform::OpenedFile &file, const Feed &feed, const ReadWatch &watch)
{
    // No larger than the file needs, and not cleared: every byte used is read into first.
    const qint64 size = file.identityAtOpen().size;
    const qint64 bufferSize = size > 0 && size < ChunkSize ? size + 1 : ChunkSize;
    const std::unique_ptr<char[]> buffer(new char[std::size_t(bufferSize)]);
    qint64 total = 0;
    // By offset, from the first byte, whatever the descriptor's position.
    for (;;) {
        if (watch.stop && watch.stop->load(std::memory_order_relaxed))
            return cancelled();
        const std::ptrdiff_t got = file.readAt(buffer.get(), std::size_t(bufferSize), total);
        if (got < 0)
            return platform::failureFromErrno(int(-got));
        if (got == 0)
            break;
        feed(QByteArrayView(buffer.get(), got));
        total += got;
        if (watch.bytesRead)
            watch.bytesRead->fetch_add(got, std::memory_order_relaxed);
        // The size it had when opened is read: the end check tells whether there is more.
        if (total == size)
            break;
    }
    return checkReadEnd(file, total);
}

// Two buffers passed between a reader thread and the hashing one: each is free, or holds what one read
// gave (bytes, 0 at the end, -errno).
class ReadAhead
{
public:
    static constexpr qint64 Free = std::numeric_limits<qint64>::min();
    static constexpr qint64 ReadAheadBytes = 8 * ChunkSize;

    explicit ReadAhead(const platform::OpenedFile &file)
        : m_file(file)
    {
        for (auto &buffer : m_buffers)
            buffer.resize(static_cast<std::size_t>(ChunkSize));
    }

    // On the reader thread: fills the buffers in turn until the end, a failure, or quit().
    void readAll()
    {
        qint64 offset = 0;
        for (std::size_t k = 0;; ++k) {
            const std::size_t b = k % 2;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_quit || m_got[b] == Free; });
                if (m_quit)
                    return;
            }
            // Asks the disk for what comes after this chunk while this one is read and hashed.
            m_file.willNeed(offset + ChunkSize, ReadAheadBytes);
            const qint64 result = m_file.readAt(m_buffers[b].data(), m_buffers[b].size(), offset);
            {
                const std::lock_guard lock(m_mutex);
                m_got[b] = result;
            }
            m_changed.notify_all();
            if (result <= 0)
                return;
            offset += result;
        }
    }

    // On the hashing thread: waits for buffer b and gives what the read into it gave.
    [[nodiscard]] qint64 take(std::size_t b)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_got[b] != Free; });
        return m_got[b];
    }
    [[nodiscard]] const char *data(std::size_t b) const { return m_buffers[b].data(); }
    void release(std::size_t b) { set(b, Free); }
    void quit()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
    }

private:
    void set(std::size_t b, qint64 got)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_got[b] = got;
        }
        m_changed.notify_all();
    }

    const platform::OpenedFile &m_file;
    std::vector<char> m_buffers[2];
    qint64 m_got[2] { Free, Free };
    bool m_quit = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

template <class Feed>
platform::Status readWholeOverlapped(
    const platform::OpenedFile &file, const Feed &feed, const ReadWatch &watch)
{
    // A file of one chunk or less has nothing to overlap: a thread and two buffers would cost more.
    if (file.identityAtOpen().size <= ChunkSize)
        return readWhole(file, feed, watch);
    ReadAhead ahead(file);
    std::thread reader;
    try {
        reader = std::thread([&] { ahead.readAll(); });
    } catch (const std::system_error &) {
        return readWhole(file, feed, watch);
    }
    struct JoinOnExit
    {
        ReadAhead &ahead;
        std::thread &reader;
        ~JoinOnExit()
        {
            ahead.quit();
            reader.join();
        }
    } joinOnExit { ahead, reader };

    qint64 total = 0;
    for (std::size_t k = 0;; ++k) {
        if (watch.stop && watch.stop->load(std::memory_order_relaxed))
            return cancelled();
        const std::size_t b = k % 2;
        const qint64 got = ahead.take(b);
        if (got < 0)
            return platform::failureFromErrno(int(-got));
        if (got == 0)
            break;
        feed(QByteArrayView(ahead.data(b), got));
        total += got;
        if (watch.bytesRead)
            watch.bytesRead->fetch_add(got, std::memory_order_relaxed);
        ahead.release(b);
    }
    return checkReadEnd(file, total);
}

} // namespace

platform::Status hashOpenedFile(
    const platform::OpenedFile &file, platform::HashedData &hashed, const ReadWatch &watch)
{
    return readWhole(
        file, [&](QByteArrayView data) { hashed.Hash(data); }, watch);
}

platform::Status hashOpenedFileOverlapped(
    const platform::OpenedFile &file, platform::HashedData &hashed, const ReadWatch &watch)
{
    return readWholeOverlapped(
        file, [&](QByteArrayView data) { hashed.Hash(data); }, watch);
}

platform::Result<FileDigest> digestFile(const QString &path,
    const platform::HashedDataFactory &createHashedData, const ReadWatch &watch, Reading reading,
    const platform::FileIdentity *lookedAt, const platform::Below *below, bool lease)
{
    std::unique_ptr<platform::HashedData> hashed;
    try {
        hashed = newMd5(createHashedData);
    } catch (const platform::VbError &error) {
        // Only the tests' stand-in fails here.
        return platform::Failure { error.number(), error.description() };
    }
    auto opened = platform::OpenedFile::open(path, platform::OpenedFile::Access::Read, lookedAt, below);
    if (!opened)
        return opened.failure();
    if (lease)
        if (auto refused = opened.value()->takeReadLease())
            return *refused;
    const auto failure = reading == Reading::Overlapped
        ? hashOpenedFileOverlapped(*opened.value(), *hashed, watch)
        : hashOpenedFile(*opened.value(), *hashed, watch);
    if (failure)
        return *failure;
    return FileDigest { hashed->Value(), std::move(opened.value()) };
}

platform::Failure noHasher(const Algorithm &algorithm)
{
    return { platform::CannotCreateComponent, platform::errorDescription(platform::CannotCreateComponent),
        QStringLiteral("no se puede calcular %1: falta su biblioteca (libcrypto.so.3 o libb2.so.1)")
            .arg(QString::fromLatin1(algorithm.shownName)) };
}

platform::Result<FileDigest> digestFileWith(const QString &path, const Algorithm &algorithm, int length,
    const ReadWatch &watch, Reading reading, const platform::FileIdentity *lookedAt,
    const platform::Below *below)
{
    const auto hasher = algorithm.makeHasher(length);
    if (!hasher)
        return noHasher(algorithm);
    auto opened = platform::OpenedFile::open(path, platform::OpenedFile::Access::Read, lookedAt, below);
    if (!opened)
        return opened.failure();
    const auto feed = [&](QByteArrayView data) { hasher->update(data); };
    const auto failure = reading == Reading::Overlapped ? readWholeOverlapped(*opened.value(), feed, watch)
                                                        : readWhole(*opened.value(), feed, watch);
    if (failure)
        return *failure;
    return FileDigest { upperHex(hasher->finish()), std::move(opened.value()) };
}

} // namespace digest
