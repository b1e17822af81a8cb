#pragma once

#include "platform/Failure.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// The whole content of a small regular file, or of standard input when `path` is "-".
[[nodiscard]] Result<QByteArray> readSmallFile(const QString &path);

// A stream of lines from input the person named: a file, a pipe or FIFO, a device, or standard input
// ("-"); only a folder is refused. Lines come without their line feed; a line longer than `maxLine`
// comes back cut, marked too long, and the rest of it is skipped without being held.
// Opening never waits for a FIFO's writer, and every wait for input can be given up: a list that
// never comes must not hold a window that is closing.
struct LineWaits
{
    // How long next() waits for a new line before it gives nothing with stalled() set, so that what
    // came before a pause is not held up by it; below zero, as long as the input takes.
    std::chrono::milliseconds stall { -1 };
    // Asked at least every 50 ms while waiting: true ends the stream, with nothing kept as failed.
    std::function<bool()> stop;
};

class LineReader
{
public:
    using Waits = LineWaits;
    [[nodiscard]] static Result<std::unique_ptr<LineReader>> open(const QString &path, Waits waits = {});
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    struct Line
    {
        QByteArray bytes;
        bool tooLong = false;
    };
    // The next line; nothing at the end, or for now when stalled(). A read error ends the stream and is
    // kept in failure().
    [[nodiscard]] std::optional<Line> next(qsizetype maxLine);
    // Whether the last next() gave nothing only because no line came in time: the stream goes on.
    [[nodiscard]] bool stalled() const { return m_stalled; }
    [[nodiscard]] const Status &failure() const { return m_failure; }
    // Whether the lines come from a file that has a folder (not a pipe, a device or standard input).
    [[nodiscard]] bool isFile() const { return m_isFile; }

private:
    enum class Filled { Data, End, Stalled };
    LineReader() = default;
    [[nodiscard]] Filled fill(bool mayStall);
    // Whether input can be read now, waiting for it as the waits allow.
    [[nodiscard]] Filled await(bool mayStall);
    bool m_isFile = false;
    int m_fd = -1;
    bool m_ownsFd = false;
    bool m_end = false;
    bool m_stalled = false;
    bool m_stopped = false;
    Waits m_waits;
    QByteArray m_buffer;
    qsizetype m_start = 0;
    Status m_failure;
};

} // namespace platform
