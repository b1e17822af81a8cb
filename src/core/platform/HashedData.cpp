/*
 * Maps the component's algorithm numbers onto Qt's hash algorithms and keeps one
 * QCryptographicHash, made on first use, that successive Hash calls feed and Value reads.
 * setAlgorithm drops any digest under way, so data handed in before it is not counted.
 */
#include "platform/HashedData.h"

#include "platform/VbError.h"

namespace platform {

namespace {

std::optional<QCryptographicHash::Algorithm> qtAlgorithm(int algorithm)
{
    switch (algorithm) {
    case HashedData::CAPICOM_HASH_ALGORITHM_SHA1:
        return QCryptographicHash::Sha1;
    case HashedData::CAPICOM_HASH_ALGORITHM_MD5:
        return QCryptographicHash::Md5;
    case HashedData::CAPICOM_HASH_ALGORITHM_SHA_256:
        return QCryptographicHash::Sha256;
    case HashedData::CAPICOM_HASH_ALGORITHM_SHA_384:
        return QCryptographicHash::Sha384;
    case HashedData::CAPICOM_HASH_ALGORITHM_SHA_512:
        return QCryptographicHash::Sha512;
    default:
        return std::nullopt;
    }
}

} // namespace

void HashedData::setAlgorithm(int algorithm)
{
    if (!qtAlgorithm(algorithm))
        throw VbError(InvalidCall);
    m_algorithm = algorithm;
    // Data hashed under the old algorithm must not reach the new digest.
    m_hash.reset();
}

QCryptographicHash &HashedData::hash()
{
    if (!m_hash)
        m_hash.emplace(*qtAlgorithm(m_algorithm));
    return *m_hash;
}

void HashedData::Hash(QByteArrayView data)
{
    hash().addData(data);
}

QString HashedData::Value()
{
    // Each digest byte becomes two upper-case hex digits: 0xab gives "AB".
    return QString::fromLatin1(hash().result().toHex().toUpper());
}

HashedDataFactory realHashedDataFactory()
{
    return [] { return std::make_unique<HashedData>(); };
}

} // namespace platform
