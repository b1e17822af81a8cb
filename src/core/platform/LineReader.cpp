#include "platform/LineReader.h"

#include "platform/OpenedFile.h"
#include "platform/RawPath.h"
#include "platform/SystemErrors.h"
#include "platform/VbError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

Result<QByteArray> readSmallFile(const QString &path)
{
    if (path == QStringLiteral("-")) {
        QByteArray content;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(0, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return failureFromErrno(errno);
            if (got == 0)
                return content;
            content.append(buffer, got);
        }
    }
    auto opened = OpenedFile::open(path, OpenedFile::Access::Read);
    if (!opened)
        return opened.failure();
    QFile &file = opened.value()->device();
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failureWithReason(PathAccess, file.errorString());
    return content;
}

Result<std::unique_ptr<LineReader>> LineReader::open(const QString &path, Waits waits)
{
    std::unique_ptr<LineReader> reader(new LineReader);
    reader->m_waits = std::move(waits);
    if (path == QStringLiteral("-")) {
        reader->m_fd = 0; // its flags are shared with whoever gave it: waits go through poll()
        return reader;
    }
    const QByteArray bytes = encodePath(path);
    if (bytes.isEmpty() || bytes.contains('\0'))
        return failureFromErrno(ENOENT);
    // Non-blocking, so that a FIFO with no writer does not hold the open: the reads wait in poll(),
    // which can be given up.
    const int fd = ::open(bytes.constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failureFromErrno(errno);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return failureFromErrno(err);
    }
    reader->m_fd = fd;
    reader->m_ownsFd = true;
    reader->m_isFile = S_ISREG(st.st_mode);
    return reader;
}

LineReader::~LineReader()
{
    if (m_ownsFd)
        ::close(m_fd);
}

LineReader::Filled LineReader::await(bool mayStall)
{
    if (m_isFile)
        return Filled::Data;
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    constexpr milliseconds StopCheck { 50 };
    const bool limited = mayStall && m_waits.stall.count() >= 0;
    const Clock::time_point until = Clock::now() + (limited ? m_waits.stall : milliseconds(0));
    for (;;) {
        if (m_waits.stop && m_waits.stop()) {
            m_end = true;
            m_stopped = true;
            return Filled::End;
        }
        milliseconds slice { -1 };
        if (limited)
            slice = std::max(std::chrono::ceil<milliseconds>(until - Clock::now()), milliseconds(0));
        if (m_waits.stop)
            slice = slice.count() < 0 ? StopCheck : std::min(slice, StopCheck);
        pollfd watched { m_fd, POLLIN, 0 };
        const int ready = ::poll(&watched, 1, int(slice.count()));
        // Input, its end or an error: the read tells which. A failing poll is left to the read too.
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return Filled::Data;
        if (limited && Clock::now() >= until)
            return Filled::Stalled;
    }
}

LineReader::Filled LineReader::fill(bool mayStall)
{
    if (m_end)
        return Filled::End;
    constexpr qsizetype Block = 64 * 1024;
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    const qsizetype had = m_buffer.size();
    for (;;) {
        const Filled ready = await(mayStall);
        if (ready != Filled::Data)
            return ready;
        m_buffer.resize(had + Block);
        const ssize_t got = ::read(m_fd, m_buffer.data() + had, std::size_t(Block));
        const int err = errno;
        m_buffer.resize(had + std::max<ssize_t>(got, 0));
        if (got > 0)
            return Filled::Data;
        // Nothing yet on a non-blocking input: back to waiting.
        if (got < 0 && (err == EINTR || err == EAGAIN))
            continue;
        if (got < 0)
            m_failure = failureFromErrno(err);
        m_end = true;
        return Filled::End;
    }
}

std::optional<LineReader::Line> LineReader::next(qsizetype maxLine)
{
    m_stalled = false;
    Line line;
    qsizetype searched = m_start;
    for (;;) {
        const qsizetype feed = m_buffer.indexOf('\n', searched);
        if (feed >= 0) {
            if (feed - m_start > maxLine) {
                line.bytes = m_buffer.mid(m_start, maxLine);
                line.tooLong = true;
            } else {
                line.bytes = m_buffer.mid(m_start, feed - m_start);
            }
            m_start = feed + 1;
            return line;
        }
        if (m_buffer.size() - m_start > maxLine) {
            // Too long to hold: keep its start, drop the rest up to its line feed as it comes.
            line.bytes = m_buffer.mid(m_start, maxLine);
            line.tooLong = true;
            // Input with no line feed for this long (a device, a binary file) is not made of lines.
            constexpr qint64 MaxSkipped = qint64(64) << 20;
            qint64 skipped = m_buffer.size() - m_start;
            m_buffer.clear();
            m_start = 0;
            for (;;) {
                if (skipped > MaxSkipped) {
                    m_end = true;
                    m_failure
                        = failureWithReason(PathAccess, QStringLiteral("no está hecho de líneas de texto"));
                    return line;
                }
                if (fill(false) != Filled::Data)
                    return line;
                const qsizetype end = m_buffer.indexOf('\n');
                if (end >= 0) {
                    m_start = end + 1;
                    return line;
                }
                skipped += m_buffer.size();
                m_buffer.clear();
            }
        }
        // What was searched stays searched; fill() may move the line to the buffer's start.
        const qsizetype seen = m_buffer.size() - m_start;
        const Filled filled = fill(true);
        if (filled == Filled::Stalled) {
            m_stalled = true;
            return std::nullopt;
        }
        if (filled == Filled::End) {
            // A line cut short by a stop is not the input's last line.
            if (m_stopped || m_start >= m_buffer.size())
                return std::nullopt;
            line.bytes = m_buffer.mid(m_start);
            m_start = m_buffer.size();
            return line;
        }
        searched = m_start + seen;
    }
}

} // namespace platform
