#include "digest/HashStream.h"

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
    const auto now = file.identityNow();
    if (!now)
        return now.failure();
    if (!now->sameState(file.identityAtOpen()))
        return platform::changedWhileReading();
    // Files the kernel makes up as they are read (/proc, /sys) say size 0 and still have content.
    if (total != now->size && now->size != 0)
        return platform::changedWhileReading();
    return std::nullopt;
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

platform::Status hashOpenedFile(
    const platform::OpenedFile &file, platform::HashedData &hashed, const ReadWatch &watch)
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
        hashed.Hash(QByteArrayView(buffer.get(), got));
        total += got;
        if (watch.bytesRead)
            watch.bytesRead->fetch_add(got, std::memory_order_relaxed);
        // The size it had when opened is read: the end check tells whether there is more.
        if (total == size)
            break;
    }
    return checkReadEnd(file, total);
}

namespace {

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

} // namespace

platform::Status hashOpenedFileOverlapped(
    const platform::OpenedFile &file, platform::HashedData &hashed, const ReadWatch &watch)
{
    // A file of one chunk or less has nothing to overlap: a thread and two buffers would cost more.
    if (file.identityAtOpen().size <= ChunkSize)
        return hashOpenedFile(file, hashed, watch);
    ReadAhead ahead(file);
    std::thread reader;
    try {
        reader = std::thread([&] { ahead.readAll(); });
    } catch (const std::system_error &) {
        return hashOpenedFile(file, hashed, watch);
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
        hashed.Hash(QByteArrayView(ahead.data(b), got));
        total += got;
        if (watch.bytesRead)
            watch.bytesRead->fetch_add(got, std::memory_order_relaxed);
        ahead.release(b);
    }
    return checkReadEnd(file, total);
}

platform::Result<FileDigest> digestFile(const QString &path,
    const platform::HashedDataFactory &createHashedData, const ReadWatch &watch, Reading reading,
    const platform::FileIdentity *lookedAt, const platform::Below *below)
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
    const auto failure = reading == Reading::Overlapped
        ? hashOpenedFileOverlapped(*opened.value(), *hashed, watch)
        : hashOpenedFile(*opened.value(), *hashed, watch);
    if (failure)
        return *failure;
    return FileDigest { hashed->Value(), std::move(opened.value()) };
}

} // namespace digest
