#pragma once

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// The hashing component: set an algorithm, hand it data (several calls digest the data in order),
// read the digest as upper-case hexadecimal text. Tests hand in one that reads slowly.
class HashedData
{
public:
    virtual ~HashedData() = default;

    enum Algorithm : int {
        CAPICOM_HASH_ALGORITHM_SHA1 = 0,
        CAPICOM_HASH_ALGORITHM_MD5 = 3,
        CAPICOM_HASH_ALGORITHM_SHA_256 = 4,
        CAPICOM_HASH_ALGORITHM_SHA_384 = 5,
        CAPICOM_HASH_ALGORITHM_SHA_512 = 6,
    };

    // An algorithm we do not offer raises 5.
    void setAlgorithm(int algorithm);

    virtual void Hash(QByteArrayView data);
    [[nodiscard]] QString Value();

private:
    QCryptographicHash &hash();

    int m_algorithm = CAPICOM_HASH_ALGORITHM_SHA1;
    std::optional<QCryptographicHash> m_hash;
};

// Makes a new hashing object for one digest; it may raise 429 when the component cannot be had.
using HashedDataFactory = std::function<std::unique_ptr<HashedData>()>;

[[nodiscard]] HashedDataFactory realHashedDataFactory();

} // namespace platform
