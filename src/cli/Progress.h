#pragma once

#include <QString>

#include <chrono>
#include <cstdio>

namespace cli {

// A line on standard error that says how far a long run has gone, redrawn in place. It shows only
// when enabled (standard error is a terminal) and once the run has lasted `delay`.
class ProgressLine
{
public:
    ProgressLine(std::FILE *stream, bool enabled, std::chrono::milliseconds delay, qsizetype totalFiles,
        qint64 totalBytes);

    void show(qsizetype filesDone, qint64 bytesDone);
    // Totals become known once the whole list of files has been seen; until then (-1) none is shown.
    void setTotals(qsizetype totalFiles, qint64 totalBytes)
    {
        m_totalFiles = totalFiles;
        m_totalBytes = totalBytes;
    }
    // Erases the line so that other output starts on a clean line.
    void clear();

private:
    std::FILE *m_stream;
    bool m_enabled;
    std::chrono::steady_clock::time_point m_showFrom;
    qsizetype m_totalFiles;
    qint64 m_totalBytes;
    bool m_drawn = false;
};

// The text of the progress line; a total below 0 is not known.
[[nodiscard]] QString progressText(
    qsizetype filesDone, qsizetype totalFiles, qint64 bytesDone, qint64 totalBytes);

} // namespace cli
