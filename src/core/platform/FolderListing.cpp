#include "platform/FolderListing.h"

#include "platform/RawPath.h"
#include "platform/SystemErrors.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Sorts entries [first, last), whose names share their first `depth` bytes, in the order of their
// bytes. A folder can hold hundreds of thousands of names and the walk waits for the sort, so this is
// a radix sort, one byte a pass from the eighth after `depth` back to the first, a byte past a name's
// end counting as 0: no name holds NUL, so a name that is the start of another comes first. Names that
// share those eight bytes and go on are then sorted again from eight bytes further. `spare` is room.
template <typename Entry>
void sortByName(Entry *first, Entry *last, const char *names, unsigned depth, std::vector<Entry> &spare)
{
    const auto n = std::size_t(last - first);
    const auto byte = [names](const Entry &e, unsigned at) {
        return at < e.length ? static_cast<unsigned char>(names[e.offset + at]) : 0u;
    };
    if (n < 32) {
        const auto rest = [&](const Entry &e) {
            const unsigned from = std::min<unsigned>(depth, e.length);
            return std::string_view(names + e.offset + from, e.length - from);
        };
        std::sort(first, last, [&](const Entry &a, const Entry &b) { return rest(a) < rest(b); });
        return;
    }
    constexpr unsigned Width = 8;
    std::array<std::array<std::size_t, 256>, Width> counts {};
    for (const Entry *e = first; e != last; ++e)
        for (unsigned k = 0; k < Width; ++k)
            ++counts[k][byte(*e, depth + k)];
    spare.resize(n);
    Entry *from = first;
    Entry *to = spare.data();
    for (unsigned k = Width; k-- > 0;) {
        auto &count = counts[k];
        if (count[byte(*first, depth + k)] == n)
            continue; // the same byte everywhere: nothing to order by
        std::size_t at = 0;
        for (std::size_t &c : count)
            at += std::exchange(c, at);
        for (const Entry *e = from; e != from + n; ++e)
            to[count[byte(*e, depth + k)]++] = *e;
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + n, first);
    // Runs that share all eight bytes: only one name of a run can end within them.
    const auto window = [&](const Entry &e) {
        std::array<unsigned char, Width> bytes {};
        for (unsigned k = 0; k < Width; ++k)
            bytes[k] = static_cast<unsigned char>(byte(e, depth + k));
        return bytes;
    };
    for (Entry *run = first; run != last;) {
        const auto shared = window(*run);
        Entry *end = run + 1;
        while (end != last && window(*end) == shared)
            ++end;
        if (end - run > 1)
            sortByName(run, end, names, depth + Width, spare);
        run = end;
    }
}

} // namespace

class ListingBuilder
{
public:
    // Lists what `dir` holds and closes it.
    static Result<FolderListing> list(DIR *dir, const FileIdentity *leaveOut);
};

Result<FolderListing> listFolderCompact(const QString &folder, const FileIdentity *leaveOut)
{
    const QByteArray folderBytes = encodePath(folder);
    DIR *dir = ::opendir(folderBytes.constData());
    if (!dir)
        return failureFromErrno(errno);
    return ListingBuilder::list(dir, leaveOut);
}

Result<FolderListing> listFolderCompact(const Folder &folder, const FileIdentity *leaveOut)
{
    // The listing reads through a descriptor of its own, which closedir closes; the folder stays open.
    const int fd = ::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return failureFromErrno(errno);
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int err = errno;
        ::close(fd);
        return failureFromErrno(err);
    }
    // A duplicate shares its position with the folder's descriptor, which a listing before may have moved.
    ::rewinddir(dir);
    return ListingBuilder::list(dir, leaveOut);
}

Result<FolderListing> ListingBuilder::list(DIR *dir, const FileIdentity *leaveOut)
{
    FolderListing listing;
    for (;;) {
        // readdir tells its end from an error only by errno, which anything in the loop may have set.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (leaveOut && quint64(entry->d_ino) == leaveOut->inode) {
            // The inode in a listing is a hint; the entry itself says whether it is that file.
            struct stat st
            {
            };
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                && identityFromStat(st).sameFile(*leaveOut))
                continue;
        }
        FileKind kind = FileKind::Other;
        switch (entry->d_type) {
        case DT_REG:
            kind = FileKind::Regular;
            break;
        case DT_DIR:
            kind = FileKind::Folder;
            break;
        case DT_LNK:
            kind = FileKind::SymbolicLink;
            break;
        case DT_UNKNOWN: {
            struct stat st
            {
            };
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                kind = kindOfMode(st.st_mode);
            break;
        }
        default:
            break;
        }
        listing.m_entries.push_back({ quint32(listing.m_names.size()), quint8(name.size()), kind });
        listing.m_names.append(name);
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0)
        return failureFromErrno(err);
    // Byte order: the same on every machine, whatever the locale.
    const char *names = listing.m_names.constData();
    std::vector<FolderListing::Entry> spare;
    sortByName(
        listing.m_entries.data(), listing.m_entries.data() + listing.m_entries.size(), names, 0, spare);
    // The names laid out again in their order, so that a walk reads them one after the other.
    QByteArray sorted;
    sorted.reserve(listing.m_names.size());
    for (FolderListing::Entry &entry : listing.m_entries) {
        const auto offset = quint32(sorted.size());
        sorted.append(names + entry.offset, entry.length);
        entry.offset = offset;
    }
    listing.m_names = std::move(sorted);
    listing.m_entries.shrink_to_fit();
    return listing;
}

FolderEntry FolderListing::at(std::size_t i) const
{
    FolderEntry entry { {}, m_entries[i].kind };
    appendName(i, entry.name);
    return entry;
}

void FolderListing::appendName(std::size_t i, QString &path) const
{
    const Entry &entry = m_entries[i];
    appendDecodedPath(path, QByteArrayView(m_names.constData() + entry.offset, entry.length));
}

Result<std::vector<FolderEntry>> listFolder(const QString &folder)
{
    auto listing = listFolderCompact(folder);
    if (!listing)
        return listing.failure();
    std::vector<FolderEntry> entries;
    entries.reserve(listing->size());
    for (std::size_t i = 0; i < listing->size(); ++i)
        entries.push_back(listing->at(i));
    return entries;
}

} // namespace platform
