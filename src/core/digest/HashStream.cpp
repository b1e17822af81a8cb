#include "digest/HashStream.h"

#include "platform/FileServices.h"
#include "platform/VbError.h"

#include <vector>

namespace digest {

void hashStream(QIODevice &file, platform::HashedData &hashed, std::atomic<qint64> *bytesRead)
{
    std::vector<char> buffer(static_cast<std::size_t>(ChunkSize));
    for (;;) {
        const qint64 got = file.read(buffer.data(), ChunkSize);
        if (got < 0)
            platform::raiseError(platform::PathAccess, file.errorString());
        if (got == 0)
            return;
        hashed.Hash(QByteArrayView(buffer.data(), got));
        if (bytesRead)
            bytesRead->fetch_add(got, std::memory_order_relaxed);
    }
}

QString digestOfFile(
    const QString &path, const platform::HashedDataFactory &createHashedData, std::atomic<qint64> *bytesRead)
{
    const auto hashed = createHashedData();
    hashed->setAlgorithm(platform::HashedData::CAPICOM_HASH_ALGORITHM_MD5);
    const auto file = platform::openRegularFile(path, platform::OpenAccess::Read);
    hashStream(*file, *hashed, bytesRead);
    return hashed->Value();
}

} // namespace digest
