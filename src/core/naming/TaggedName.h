#pragma once

#include <QString>

#include <optional>

// The convention that carries a digest in a file name: stem, "_", 32 digest characters, extension.
// Everything here but the renames works on texts alone.
namespace naming {

inline constexpr qsizetype DigestLength = 32;

// A file name cut at its first ".": the stem before it, the extension from it to the end.
struct NameParts
{
    QString stem;
    QString extension;
};
// Nothing when the name holds no ".".
[[nodiscard]] std::optional<NameParts> splitName(const QString &fileName);

// What a tagged name carries: stem = plain name, "_" (when there is one), digest; then the extension.
struct TaggedName
{
    QString plainName;
    QString digest;
    QString extension;
};
// Only a stem that ends in 32 hexadecimal digits (either case) carries a digest; any other name,
// one without "." included, is not tagged.
[[nodiscard]] std::optional<TaggedName> readTag(const QString &fileName);
// The stricter reading of the bulk modes, which rename many files without asking about each: only the
// names generation writes, a stem ending in "_" and exactly 32 hexadecimal digits. A published digest
// of another kind (img-<sha256>.iso, pack-<40 hex>.pack) is not a tag there.
[[nodiscard]] std::optional<TaggedName> readGeneratedTag(const QString &fileName);
[[nodiscard]] bool isDigestText(QStringView text);

// The characters after the last separator; the whole path when it holds none.
[[nodiscard]] QString fileNameOf(const QString &path);
// The file name's characters before its first "."; raises 5 when it holds no ".".
[[nodiscard]] QString stemOf(const QString &fileName);
// From the file name's first "." to its end; raises 5 when it holds no ".".
[[nodiscard]] QString extensionOf(const QString &fileName);
// The path up to and including its last separator.
[[nodiscard]] QString folderPartOf(const QString &path);

// The name generation gives: stem, "_" unless the stem already ends with one, digest, extension.
[[nodiscard]] QString taggedNameAtGeneration(
    const QString &stem, const QString &digest, const QString &extension);
[[nodiscard]] QString taggedPathAtGeneration(
    const QString &folder, const QString &stem, const QString &digest, const QString &extension);

// Reads the expected digest, the plain name and the extension out of a file name; raises 5 when it
// holds no ".". A name that carries no digest is reported through `menError`, written only then.
void ObtengoHashString(
    const QString &nomArc, QString &strHash, QString &nombreArc, QString &ExtenArc, QString &menError);

// The path re-tagging gives: folder, plain name, "_", new digest, extension.
[[nodiscard]] QString retaggedPath(const QString &path, const QString &nomArc, const QString &strHash,
    const QString &nombrearchivo, const QString &extencion);

// Renames the file to its re-tagged path and yields that path.
QString CambioHashArchivo(const QString &path, const QString &nomArc, const QString &strHash,
    const QString &nombrearchivo, const QString &extencion);

} // namespace naming
