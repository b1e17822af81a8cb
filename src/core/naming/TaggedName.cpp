#include "naming/TaggedName.h"

#include "platform/FileServices.h"
#include "platform/Paths.h"
#include "platform/VbError.h"

namespace naming {

namespace {

qsizetype firstDot(const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(u'.');
    if (dot < 0)
        throw platform::VbError(platform::InvalidCall);
    return dot;
}

} // namespace

QString notTaggedMessage()
{
    return QStringLiteral(
        "El Archivo seleccionado no corresponde con el formato de un archivo con HASH de Intercambio");
}

QString fileNameOf(const QString &path)
{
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
    return path.left(path.size() - fileNameOf(path).size());
}

QString taggedNameAtGeneration(const QString &stem, const QString &digest, const QString &extension)
{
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
    const QString stem = stemOf(nomArc);
    strHash = stem.right(DigestLength);
    if (strHash.size() != DigestLength) {
        menError = notTaggedMessage();
        return;
    }
    nombreArc = stem.left(stem.size() - DigestLength);
    if (nombreArc.endsWith(u'_'))
        nombreArc.chop(1);
    ExtenArc = extensionOf(nomArc);
}

QString retaggedPath(const QString &path, const QString &nomArc, const QString &strHash,
    const QString &nombrearchivo, const QString &extencion)
{
    const QString folder = path.left(path.size() - nomArc.size());
    return folder + nombrearchivo + u'_' + strHash + extencion;
}

QString CambioHashArchivo(const QString &path, const QString &nomArc, const QString &strHash,
    const QString &nombrearchivo, const QString &extencion)
{
    const QString newPath = retaggedPath(path, nomArc, strHash, nombrearchivo, extencion);
    platform::Name(path, newPath);
    return newPath;
}

} // namespace naming
