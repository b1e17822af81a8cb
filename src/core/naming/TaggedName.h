#pragma once

#include <QString>

// The convention that carries a digest in a file name: stem, "_", 32 digest characters, extension.
// Everything here but the renames works on texts alone.
namespace naming {

inline constexpr qsizetype DigestLength = 32;

// The text shown when a name carries no digest.
[[nodiscard]] QString notTaggedMessage();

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

// Reads the expected digest, the plain name and the extension out of a file name. A stem shorter than
// a digest is reported through `menError`, written only then.
void ObtengoHashString(
    const QString &nomArc, QString &strHash, QString &nombreArc, QString &ExtenArc, QString &menError);

// The path re-tagging gives: folder, plain name, "_", new digest, extension.
[[nodiscard]] QString retaggedPath(const QString &path, const QString &nomArc, const QString &strHash,
    const QString &nombrearchivo, const QString &extencion);

// Renames the file to its re-tagged path and yields that path.
QString CambioHashArchivo(const QString &path, const QString &nomArc, const QString &strHash,
    const QString &nombrearchivo, const QString &extencion);

} // namespace naming
