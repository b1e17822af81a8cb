#pragma once

#include "digest/HashStream.h"
#include "digest/multibuffer/Engine.h"
#include "platform/FileIdentity.h"
#include "platform/OpenedFile.h"

#include <QString>

#include <memory>

namespace digest {

// Feeds an open file to the multi-buffer engine from its first byte to its last, with the checks of
// hashOpenedFile: at the end the file must have kept its size and times, and the bytes read must be
// its size. The engine hands the source back with the job's result; the file, still open for a rename,
// and the failure found at the end are taken from it then.
class FileSource final : public md5mb::Source
{
public:
    FileSource(std::unique_ptr<platform::OpenedFile> file, const ReadWatch &watch);

    std::ptrdiff_t read(std::byte *into, std::size_t max) override;
    std::span<const std::byte> lend() override;

    // The file's first `count` bytes, read already (many files at once through a ring): lent or served
    // before any read of its own, which then goes on from there.
    void setPreloaded(std::unique_ptr<std::byte[]> bytes, std::size_t count);
    // The bytes set above, back to whoever keeps buffers, once the job is done with them.
    [[nodiscard]] std::unique_ptr<std::byte[]> takePreloaded()
    {
        m_preloadedCount = 0;
        return std::move(m_preloaded);
    }

    [[nodiscard]] const platform::Status &failure() const { return m_failure; }
    [[nodiscard]] const platform::FileIdentity &identity() const { return m_file->identityAtOpen(); }
    [[nodiscard]] std::unique_ptr<platform::OpenedFile> takeFile() { return std::move(m_file); }
    [[nodiscard]] const platform::OpenedFile &file() const { return *m_file; }

private:
    std::unique_ptr<platform::OpenedFile> m_file;
    ReadWatch m_watch;
    qint64 m_offset = 0;
    platform::Status m_failure;
    std::unique_ptr<std::byte[]> m_preloaded;
    std::size_t m_preloadedCount = 0;
};

// The engine's answer for one job, with its source: the digest as upper-case hexadecimal text, or the
// failure in Spanish.
[[nodiscard]] platform::Result<QString> engineDigest(
    const md5mb::JobResult &result, const FileSource *source);

// Upper-case hexadecimal text, as HashedData::Value() gives it.
[[nodiscard]] QString hexDigest(const md5mb::Digest &digest);

} // namespace digest
