/*
 * Reads and builds file names that carry a digest: stem, "_", 32 hexadecimal characters, then an
 * extension that starts at the name's first ".". splitName does the cut, and readTag and
 * readGeneratedTag accept a digest on top of it, the second one more strictly. The generation
 * functions write the form back, and the re-tagging ones turn a parsed name into a new path. Only
 * CambioHashArchivo touches the disk, through platform::Name.
 */
#include "naming/TaggedName.h"

#include "Texts.h"
#include "platform/FileServices.h"
#include "platform/Paths.h"
#include "platform/VbError.h"

#include <algorithm>

namespace naming {

namespace {

// Raises InvalidCall instead of returning nothing, for the callers that take a "." for granted.
qsizetype firstDot(const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(u'.');
    if (dot < 0)
        throw platform::VbError(platform::InvalidCall);
    return dot;
}

} // namespace

std::optional<NameParts> splitName(const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    // "a.tar.gz" gives stem "a" and extension ".tar.gz".
    return NameParts { fileName.left(dot), fileName.mid(dot) };
}

bool isDigestText(QStringView text)
{
    if (text.size() != DigestLength)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    });
}

std::optional<TaggedName> readTag(const QString &fileName)
{
    const auto parts = splitName(fileName);
    // A stem shorter than 32 characters comes back whole from right(), and the length check then
    // rejects it.
    if (!parts || !isDigestText(QStringView(parts->stem).right(DigestLength)))
        return std::nullopt;
    TaggedName tag;
    tag.digest = parts->stem.right(DigestLength);
    tag.plainName = parts->stem.left(parts->stem.size() - DigestLength);
    // One "_" is dropped, so "report_<32 hex>.pdf" gives plain name "report"; a stem of only 32
    // hexadecimal digits gives an empty one.
    if (tag.plainName.endsWith(u'_'))
        tag.plainName.chop(1);
    tag.extension = parts->extension;
    return tag;
}

std::optional<TaggedName> readGeneratedTag(const QString &fileName)
{
    auto tag = readTag(fileName);
    if (!tag)
        return tag;
    // readTag drops the "_" it finds before the digest; the digest must follow one, and no further
    // hexadecimal digit may come before that "_" and the digest's own 32 (a longer digest).
    const qsizetype stemLength = fileName.size() - tag->extension.size();
    // stemLength is the stem's own length; "img-<64 hex>.iso" is cut at its last 32 digits, and a
    // hexadecimal digit, not "_", comes right before them, so it is rejected.
    if (stemLength <= DigestLength || fileName.at(stemLength - DigestLength - 1) != u'_')
        return std::nullopt;
    return tag;
}

QString fileNameOf(const QString &path)
{
    // With no separator lastIndexOf gives -1, and +1 makes it the whole path.
    return path.mid(path.lastIndexOf(platform::PathSeparator) + 1);
}

QString stemOf(const QString &fileName)
{
    return fileName.left(firstDot(fileName));
}

QString extensionOf(const QString &fileName)
{
    return fileName.mid(firstDot(fileName));
}

QString folderPartOf(const QString &path)
{
    // Keeps the trailing separator, and is empty when the path has none.
    return path.left(path.size() - fileNameOf(path).size());
}

QString taggedNameAtGeneration(const QString &stem, const QString &digest, const QString &extension)
{
    // An empty stem gives "_" + digest + extension.
    const bool endsWithUnderscore = !stem.isEmpty() && stem.back() == u'_';
    return stem + (endsWithUnderscore ? QString() : QStringLiteral("_")) + digest + extension;
}

QString taggedPathAtGeneration(
    const QString &folder, const QString &stem, const QString &digest, const QString &extension)
{
    return folder + taggedNameAtGeneration(stem, digest, extension);
}

void ObtengoHashString(
    const QString &nomArc, QString &strHash, QString &nombreArc, QString &ExtenArc, QString &menError)
{
    // stemOf raises on a name without ".", before readTag gets to look at it.
    const QString stem = stemOf(nomArc);
    const auto tag = readTag(nomArc);
    if (!tag) {
        // An untagged name still yields the stem's last 32 characters (or the whole stem when it
        // is shorter) as strHash; nombreArc and ExtenArc are left as they were.
        strHash = stem.right(DigestLength);
        menError = texts::notTagged();
        return;
    }
    strHash = tag->digest;
    nombreArc = tag->plainName;
    ExtenArc = tag->extension;
}

QString retaggedPath(const QString &path, const QString &nomArc, const QString &strHash,
    const QString &nombrearchivo, const QString &extencion)
{
    // nomArc must be the file name that ends path, since only its length is cut off.
    const QString folder = path.left(path.size() - nomArc.size());
    // The "_" goes in even when the plain name already ends with one, unlike
    // taggedNameAtGeneration.
    return folder + nombrearchivo + u'_' + strHash + extencion;
}

QString CambioHashArchivo(const QString &path, const QString &nomArc, const QString &strHash,
    const QString &nombrearchivo, const QString &extencion)
{
    const QString newPath = retaggedPath(path, nomArc, strHash, nombrearchivo, extencion);
    // When Name raises, the new path is never returned.
    platform::Name(path, newPath);
    return newPath;
}

} // namespace naming
