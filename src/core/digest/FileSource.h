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

    // `count` more bytes read for the file elsewhere (through a ring), from where its reading stands:
    // counted as read. False, with the failure said, when the read was stopped meanwhile.
    [[nodiscard]] bool landed(std::size_t count);
    // Where the reading stands: every byte before it read.
    [[nodiscard]] qint64 offset() const { return m_offset; }
    // The checks at the end of the read, once every byte is read: the failure they find, if any.
    const platform::Status &endCheck();

    [[nodiscard]] const platform::Status &failure() const { return m_failure; }
    [[nodiscard]] const platform::FileIdentity &identity() const { return m_file->identityAtOpen(); }
    [[nodiscard]] std::unique_ptr<platform::OpenedFile> takeFile() { return std::move(m_file); }
    [[nodiscard]] const platform::OpenedFile &file() const { return *m_file; }

private:
    std::unique_ptr<platform::OpenedFile> m_file;
    ReadWatch m_watch;
    qint64 m_offset = 0;
    platform::Status m_failure;
};

// The engine's answer for one job, with its source: the digest as upper-case hexadecimal text, or the
// failure in Spanish.
[[nodiscard]] platform::Result<QString> engineDigest(
    const md5mb::JobResult &result, const FileSource *source);

// Upper-case hexadecimal text, as HashedData::Value() gives it.
[[nodiscard]] QString hexDigest(const md5mb::Digest &digest);

} // namespace digest
