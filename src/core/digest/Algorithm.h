#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

namespace digest {

enum class AlgorithmId { Md5, Sha1, Sha224, Sha256, Sha384, Sha512, Blake2b };

// One digest computation: bytes in, in order, then the digest's bytes out once.
class Hasher
{
public:
    virtual ~Hasher() = default;
    virtual void update(QByteArrayView data) = 0;
    [[nodiscard]] virtual QByteArray finish() = 0;
};

// One row of the algorithm table. Every name an algorithm goes by is here and nowhere else: front
// ends take them from the table.
struct Algorithm
{
    AlgorithmId id;
    const char *name; // as `cksum -a` and `-a, --algoritmo` spell it: "sha256"
    const char *tag; // in BSD-style lines: "SHA256 (name) = hex"
    const char *shownName; // as people read it: "SHA-256"
    int bytes; // the digest's length
    bool anyLength; // shorter digests of 1 to `bytes` bytes are asked for by length (`b2sum -l`)
    const char *listName; // the list's usual name: "SHA256SUMS"
    const char *listEnding; // and ending, without "sum": ".sha256"
    // A new hasher for a digest of `length` bytes; nothing when the library it runs on cannot be had.
    std::unique_ptr<Hasher> (*makeHasher)(int length);

    [[nodiscard]] int hexDigits() const { return 2 * bytes; }
    [[nodiscard]] bool isMd5() const { return id == AlgorithmId::Md5; }
    // Whether a digest of `length` bytes is one this algorithm gives.
    [[nodiscard]] bool takesLength(int length) const
    {
        return length == bytes || (anyLength && length >= 1 && length < bytes);
    }
    // The tag of a digest of `length` bytes: "BLAKE2b-256" for a shortened one, as b2sum --tag writes.
    [[nodiscard]] QByteArray tagFor(int length) const;
    // "SHA-256", and "BLAKE2b-256" for a shortened BLAKE2b.
    [[nodiscard]] QString shownNameFor(int length) const;
};

[[nodiscard]] std::span<const Algorithm> algorithms();
[[nodiscard]] const Algorithm &algorithm(AlgorithmId id);
[[nodiscard]] inline const Algorithm &md5()
{
    return algorithm(AlgorithmId::Md5);
}

// By its `cksum -a` name, exactly as written; nothing for another word.
[[nodiscard]] const Algorithm *algorithmNamed(QStringView name);

// A BSD-style line's tag: "SHA256", "BLAKE2b", or "BLAKE2b-N" with N a whole number of bytes in bits.
struct TagMeaning
{
    const Algorithm *algorithm = nullptr;
    int bytes = 0;
};
[[nodiscard]] std::optional<TagMeaning> algorithmOfTag(QByteArrayView tag);

// What a list's file name says of its untagged lines: SHA256SUMS, name.sha256, name.sha256sum... in
// any letter case; nothing when the name says nothing.
[[nodiscard]] const Algorithm *algorithmOfListName(QStringView fileName);

// The algorithm whose full digest has `hexDigits` digits, BLAKE2b left out (128 digits are SHA-512's
// too): nothing for another length.
[[nodiscard]] const Algorithm *algorithmOfLength(qsizetype hexDigits);

// Upper-case hexadecimal digits of `bytes`.
[[nodiscard]] QString upperHex(QByteArrayView bytes);

// Hashes `data` whole with one hasher: for tests and small inputs. Nothing when there is no hasher.
[[nodiscard]] std::optional<QString> digestOf(const Algorithm &algorithm, int length, QByteArrayView data);

} // namespace digest
