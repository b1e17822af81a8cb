#include "digest/HashStream.h"

#include "platform/VbError.h"

#include <vector>

namespace digest {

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

platform::Status hashOpenedFile(platform::OpenedFile &file, platform::HashedData &hashed, const ReadWatch &watch)
{
    QFile &device = file.device();
    if (!device.seek(0))
        return platform::Failure { platform::PathAccess,
            platform::errorDescription(platform::PathAccess) + QStringLiteral(": ") + device.errorString() };
    std::vector<char> buffer(static_cast<std::size_t>(ChunkSize));
    qint64 total = 0;
    for (;;) {
        if (watch.stop && watch.stop->load(std::memory_order_relaxed))
            return cancelled();
        const qint64 got = device.read(buffer.data(), ChunkSize);
        if (got < 0)
            return platform::Failure { platform::PathAccess,
                platform::errorDescription(platform::PathAccess) + QStringLiteral(": ") + device.errorString() };
        if (got == 0)
            break;
        hashed.Hash(QByteArrayView(buffer.data(), got));
        total += got;
        if (watch.bytesRead)
            watch.bytesRead->fetch_add(got, std::memory_order_relaxed);
    }
    const auto now = file.identityNow();
    if (!now)
        return now.failure();
    if (!now->sameState(file.identityAtOpen()) || total != now->size)
        return platform::changedWhileReading();
    return std::nullopt;
}

platform::Result<FileDigest> digestFile(
    const QString &path, const platform::HashedDataFactory &createHashedData, const ReadWatch &watch)
{
    std::unique_ptr<platform::HashedData> hashed;
    try {
        hashed = newMd5(createHashedData);
    } catch (const platform::VbError &error) {
        // Only the tests' stand-in fails here.
        return platform::Failure { error.number(), error.description() };
    }
    auto opened = platform::OpenedFile::open(path, platform::OpenedFile::Access::Read);
    if (!opened)
        return opened.failure();
    if (const auto failure = hashOpenedFile(*opened.value(), *hashed, watch))
        return *failure;
    return FileDigest { hashed->Value(), std::move(opened.value()) };
}

} // namespace digest
