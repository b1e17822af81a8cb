/*
 * Draws a one-line progress report in place on a stream: ProgressLine only draws once enabled and
 * past its delay, takes totals as they become known, and can erase the line before other output,
 * while progressText builds the Spanish wording, treating totals below 0 as unknown.
 */
#include "cli/Progress.h"

namespace cli {

ProgressLine::ProgressLine(
    std::FILE *stream, bool enabled, std::chrono::milliseconds delay, qsizetype totalFiles, qint64 totalBytes)
    : m_stream(stream)
    , m_enabled(enabled)
    , m_showFrom(std::chrono::steady_clock::now() + delay)
    , m_totalFiles(totalFiles)
    , m_totalBytes(totalBytes)
{ }

void ProgressLine::show(qsizetype filesDone, qint64 bytesDone)
{
    // Before the delay has passed nothing is written.
    if (!m_enabled || std::chrono::steady_clock::now() < m_showFrom)
        return;
    const QByteArray text = progressText(filesDone, m_totalFiles, bytesDone, m_totalBytes).toUtf8();
    // Back to the line's start, the text, and clear what a longer earlier text left.
    std::fprintf(m_stream, "\r%s\033[K", text.constData());
    std::fflush(m_stream);
    // Remembered so that clear() writes only after something was drawn.
    m_drawn = true;
}

void ProgressLine::clear()
{
    if (!m_drawn)
        return;
    std::fputs("\r\033[K", m_stream);
    std::fflush(m_stream);
    m_drawn = false;
}

QString progressText(qsizetype filesDone, qsizetype totalFiles, qint64 bytesDone, qint64 totalBytes)
{
    constexpr qint64 MiB = qint64(1) << 20;
    QString text = totalFiles < 0
        ? (filesDone == 1 ? QStringLiteral("marbeto-cli: %1 archivo, %2 MiB")
                          : QStringLiteral("marbeto-cli: %1 archivos, %2 MiB"))
              .arg(filesDone)
              .arg(bytesDone / MiB)
        : (totalFiles == 1 ? QStringLiteral("marbeto-cli: %1 de %2 archivo, %3 MiB")
                           : QStringLiteral("marbeto-cli: %1 de %2 archivos, %3 MiB"))
              .arg(filesDone)
              .arg(totalFiles)
              .arg(bytesDone / MiB);
    // A total of 0 bytes is skipped, so the percentage never divides by zero.
    if (totalBytes > 0) {
        // Capped so that bytes read beyond the planned total still show 100 %.
        const qint64 shown = std::min(bytesDone, totalBytes);
        // MiB and percent both truncate: 1572864 of 3145728 bytes reads "1 MiB … de 3 MiB (50 %)".
        text += QStringLiteral(" de %1 MiB (%2 %)").arg(totalBytes / MiB).arg(shown * 100 / totalBytes);
    }
    return text;
}

} // namespace cli
