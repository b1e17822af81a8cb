/*
 * The table of seven digest algorithms, the lookups front ends make on it, and the hashers each
 * row's makeHasher builds. MD5 runs on Qt's QCryptographicHash and BLAKE2b on libb2. The SHA
 * family runs on libcrypto, which crypto() opens with dlopen on first use; every EvpHasher then
 * shares its functions and pre-fetched digests through one static Crypto. A factory returns null
 * when its library or context cannot be had. Lookups scan the table in row order.
 */
#include "digest/Algorithm.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include <blake2.h>
#include <dlfcn.h>
#include <openssl/evp.h>

namespace digest {

namespace {

// MD5 chains stay on Qt's, as fast as md5sum here; many files at once have their own engine.
class Md5Hasher final : public Hasher
{
public:
    void update(QByteArrayView data) override { m_hash.addData(data); }
    QByteArray finish() override { return m_hash.result(); }

private:
    QCryptographicHash m_hash { QCryptographicHash::Md5 };
};

// libcrypto is opened when a SHA digest is first wanted, not when a program starts: loading it would
// add to every start of the command line, and most runs digest MD5 only.
struct Crypto
{
    // Each pointer is typed from the header's declaration, so calls through it are checked at
    // compile time while the symbol itself comes from dlsym.
    decltype(&EVP_MD_fetch) fetch = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    // Fetched once: a fetch at each file's start would take a lock shared by every thread.
    std::array<EVP_MD *, 5> digests {};
};

// Standard C++ cannot cast a void pointer to a function pointer, so the found symbol is copied
// byte for byte, guarded by the size check. Returns true only when the symbol exists.
template <typename F> bool find(void *library, const char *name, F &into)
{
    void *symbol = ::dlsym(library, name);
    static_assert(sizeof symbol == sizeof into);
    std::memcpy(&into, &symbol, sizeof into);
    return symbol != nullptr;
}

constexpr std::array<const char *, 5> EvpNames { "SHA1", "SHA224", "SHA256", "SHA384", "SHA512" };

// This holds only while Sha1 to Sha512 stay consecutive in AlgorithmId and in EvpNames' order. For
// example, Sha256 (3) gives 3 - 1 = 2, "SHA256".
std::size_t evpIndex(AlgorithmId id)
{
    return std::size_t(id) - std::size_t(AlgorithmId::Sha1);
}

const Crypto *crypto()
{
    // A function-local static is initialised once, on the first call, even under concurrent calls.
    // A failed load stays nullopt and is never retried.
    static const std::optional<Crypto> loaded = []() -> std::optional<Crypto> {
        // The library of the header built against: OpenSSL 3.
        void *library = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        // Without the library every SHA factory returns null, while MD5 and BLAKE2b still work.
        if (!library)
            return std::nullopt;
        Crypto calls;
        if (!find(library, "EVP_MD_fetch", calls.fetch) || !find(library, "EVP_MD_CTX_new", calls.newContext)
            || !find(library, "EVP_MD_CTX_free", calls.freeContext)
            || !find(library, "EVP_DigestInit_ex", calls.init)
            || !find(library, "EVP_DigestUpdate", calls.update)
            || !find(library, "EVP_DigestFinal_ex", calls.final)) {
            ::dlclose(library);
            return std::nullopt;
        }
        for (std::size_t i = 0; i < EvpNames.size(); ++i) {
            calls.digests[i] = calls.fetch(nullptr, EvpNames[i], nullptr);
            if (!calls.digests[i])
                return std::nullopt; // the library stays open: fetched digests point into it
        }
        return calls; // open for the rest of the run
    }();
    return loaded ? &*loaded : nullptr;
}

class EvpHasher final : public Hasher
{
public:
    // Owns `context`, which the destructor frees. `crypto` is the static from crypto(), so the
    // reference outlives every hasher.
    EvpHasher(const Crypto &crypto, EVP_MD_CTX *context)
        : m_crypto(crypto)
        , m_context(context)
    { }
    ~EvpHasher() override { m_crypto.freeContext(m_context); }
    EvpHasher(const EvpHasher &) = delete;
    EvpHasher &operator=(const EvpHasher &) = delete;

    void update(QByteArrayView data) override
    {
        m_crypto.update(m_context, data.data(), std::size_t(data.size()));
    }
    QByteArray finish() override
    {
        // Sized for the longest EVP digest, then cut to what final wrote: 32 bytes for SHA-256, 64
        // for SHA-512.
        QByteArray out(EVP_MAX_MD_SIZE, Qt::Uninitialized);
        unsigned size = 0;
        m_crypto.final(m_context, reinterpret_cast<unsigned char *>(out.data()), &size);
        out.truncate(qsizetype(size));
        return out;
    }

private:
    const Crypto &m_crypto;
    EVP_MD_CTX *m_context;
};

// The length is ignored: SHA digests come only at full length, and their rows say anyLength false.
template <AlgorithmId Id> std::unique_ptr<Hasher> makeEvp(int)
{
    const Crypto *calls = crypto();
    if (!calls)
        return nullptr;
    EVP_MD_CTX *context = calls->newContext();
    if (!context)
        return nullptr;
    // The hasher owns the context before init runs, so a failed init frees it when the early
    // return drops the hasher.
    auto hasher = std::make_unique<EvpHasher>(*calls, context);
    if (calls->init(context, calls->digests[evpIndex(Id)], nullptr) != 1)
        return nullptr;
    return hasher;
}

std::unique_ptr<Hasher> makeMd5(int)
{
    return std::make_unique<Md5Hasher>();
}

// libb2, the reference library: any length from 1 to 64 bytes, as b2sum -l asks. Qt Core loads it
// already, so linking it costs a start nothing.
class Blake2bHasher final : public Hasher
{
public:
    explicit Blake2bHasher(int length)
        : m_length(length)
    { }
    // libb2 returns 0 on success. A length outside 1 to 64 makes init fail, and makeBlake2b then
    // returns null.
    bool start() { return blake2b_init(&m_state, std::size_t(m_length)) == 0; }
    void update(QByteArrayView data) override
    {
        blake2b_update(&m_state, reinterpret_cast<const uint8_t *>(data.data()), std::size_t(data.size()));
    }
    QByteArray finish() override
    {
        QByteArray out(m_length, Qt::Uninitialized);
        blake2b_final(&m_state, reinterpret_cast<uint8_t *>(out.data()), std::size_t(m_length));
        return out;
    }

private:
    int m_length;
    blake2b_state m_state {};
};

std::unique_ptr<Hasher> makeBlake2b(int length)
{
    auto hasher = std::make_unique<Blake2bHasher>(length);
    if (!hasher->start())
        return nullptr;
    return hasher;
}

// The table.
constexpr std::array<Algorithm, 7> Table { {
    { AlgorithmId::Md5, "md5", "MD5", "MD5", 16, false, "MD5SUMS", ".md5", makeMd5 },
    { AlgorithmId::Sha1, "sha1", "SHA1", "SHA-1", 20, false, "SHA1SUMS", ".sha1",
        makeEvp<AlgorithmId::Sha1> },
    { AlgorithmId::Sha224, "sha224", "SHA224", "SHA-224", 28, false, "SHA224SUMS", ".sha224",
        makeEvp<AlgorithmId::Sha224> },
    { AlgorithmId::Sha256, "sha256", "SHA256", "SHA-256", 32, false, "SHA256SUMS", ".sha256",
        makeEvp<AlgorithmId::Sha256> },
    { AlgorithmId::Sha384, "sha384", "SHA384", "SHA-384", 48, false, "SHA384SUMS", ".sha384",
        makeEvp<AlgorithmId::Sha384> },
    { AlgorithmId::Sha512, "sha512", "SHA512", "SHA-512", 64, false, "SHA512SUMS", ".sha512",
        makeEvp<AlgorithmId::Sha512> },
    { AlgorithmId::Blake2b, "blake2b", "BLAKE2b", "BLAKE2b", 64, true, "B2SUMS", ".b2", makeBlake2b },
} };

} // namespace

QByteArray Algorithm::tagFor(int length) const
{
    // A full-length digest keeps the bare tag. A shortened one adds its length in bits, so BLAKE2b
    // at 32 bytes gives "BLAKE2b-256".
    if (length == bytes)
        return QByteArray(tag);
    return QByteArray(tag) + '-' + QByteArray::number(length * 8);
}

QString Algorithm::shownNameFor(int length) const
{
    if (length == bytes)
        return QString::fromLatin1(shownName);
    return QString::fromLatin1(shownName) + u'-' + QString::number(length * 8);
}

std::span<const Algorithm> algorithms()
{
    return Table;
}

const Algorithm &algorithm(AlgorithmId id)
{
    // Rows are indexed by the enum's value, so Table must list algorithms in AlgorithmId's order.
    return Table[std::size_t(id)];
}

const Algorithm *algorithmNamed(QStringView name)
{
    for (const Algorithm &row : Table)
        if (name == QLatin1StringView(row.name))
            return &row;
    return nullptr;
}

std::optional<TagMeaning> algorithmOfTag(QByteArrayView tag)
{
    for (const Algorithm &row : Table) {
        const QByteArrayView own(row.tag);
        if (tag == own)
            return TagMeaning { &row, row.bytes };
        // Only an anyLength row may take a suffix, and it needs something after the dash.
        // "BLAKE2b-" and other rows' tags fall through to the next row.
        if (!row.anyLength || !tag.startsWith(own) || tag.size() <= own.size() + 1 || tag[own.size()] != '-')
            continue;
        const QByteArrayView bits = tag.sliced(own.size() + 1);
        // Digits only, as b2sum writes them: no sign, blank or leading zero.
        if (bits.front() == '0'
            || !std::all_of(bits.begin(), bits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        // For "BLAKE2b-256", n = 256 gives 32 bytes, which takesLength accepts. "BLAKE2b-12" fails
        // the multiple of 8, and "BLAKE2b-1024" the 64-byte limit.
        bool ok = false;
        const int n = bits.toInt(&ok);
        if (!ok || n % 8 != 0 || !row.takesLength(n / 8))
            return std::nullopt;
        return TagMeaning { &row, n / 8 };
    }
    return std::nullopt;
}

const Algorithm *algorithmOfListName(QStringView fileName)
{
    for (const Algorithm &row : Table) {
        const QLatin1StringView ending(row.listEnding);
        // A name matches on the usual list name, or on the ending with something before it. So
        // "a.sha256" matches but a bare ".sha256" does not.
        if (fileName.compare(QLatin1StringView(row.listName), Qt::CaseInsensitive) == 0
            || (fileName.size() > ending.size() && fileName.endsWith(ending, Qt::CaseInsensitive)))
            return &row;
        // "a.sha256sum" loses its last three letters and leaves "a.sha256".
        if (fileName.size() > ending.size() + 3 && fileName.endsWith(u"sum", Qt::CaseInsensitive)
            && fileName.chopped(3).endsWith(ending, Qt::CaseInsensitive))
            return &row;
    }
    return nullptr;
}

const Algorithm *algorithmOfLength(qsizetype hexDigits)
{
    // BLAKE2b is skipped, so 128 digits give SHA-512, 64 give SHA-256 and 40 give SHA-1.
    for (const Algorithm &row : Table)
        if (!row.anyLength && row.hexDigits() == hexDigits)
            return &row;
    return nullptr;
}

QString upperHex(QByteArrayView bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString out(bytes.size() * 2, Qt::Uninitialized);
    QChar *at = out.data();
    for (const char b : bytes) {
        *at++ = QLatin1Char(Digits[(uchar(b) >> 4) & 0xF]);
        *at++ = QLatin1Char(Digits[uchar(b) & 0xF]);
    }
    return out;
}

std::optional<QString> digestOf(const Algorithm &algorithm, int length, QByteArrayView data)
{
    // Null when the library is missing or the length is refused, for example BLAKE2b at 0 bytes.
    auto hasher = algorithm.makeHasher(length);
    if (!hasher)
        return std::nullopt;
    hasher->update(data);
    return upperHex(hasher->finish());
}

} // namespace digest
