#pragma once

#include "digest/HashStream.h"
#include "digest/multibuffer/Engine.h"
#include "platform/FileSystem.h"

#include <QString>

#include <memory>

namespace digest {

// What reading one file through the engine left behind: the file, still open for a rename, and the
// failure found at its end (a file that changed while it was read), which the engine cannot carry.
struct ReadOutcome
{
    std::unique_ptr<platform::OpenedFile> file;
    platform::Status failure;
};

// Feeds an open file to the multi-buffer engine from its first byte to its last, with the checks of
// hashOpenedFile: at the end the file must have kept its size and times, and the bytes read must be
// its size. The engine destroys a source before it reports the job, so the destructor hands the file
// and that failure to `outcome` in time for the report to use them.
class FileSource final : public md5mb::Source
{
public:
    FileSource(std::unique_ptr<platform::OpenedFile> file, ReadOutcome &outcome, const ReadWatch &watch);
    ~FileSource() override;
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    std::ptrdiff_t read(std::byte *into, std::size_t max) override;

private:
    std::unique_ptr<platform::OpenedFile> m_file;
    ReadOutcome &m_outcome;
    ReadWatch m_watch;
    qint64 m_offset = 0;
};

// The engine's answer for one job, with what its source left: the digest as upper-case hexadecimal
// text, or the failure in Spanish.
[[nodiscard]] platform::Result<QString> engineDigest(const md5mb::Result &result, const ReadOutcome &outcome);

// Upper-case hexadecimal text, as HashedData::Value() gives it.
[[nodiscard]] QString hexDigest(const md5mb::Digest &digest);

} // namespace digest
