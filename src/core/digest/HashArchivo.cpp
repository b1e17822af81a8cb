#include "digest/HashArchivo.h"

#include "digest/HashStream.h"
#include "platform/VbError.h"

namespace mdl_general {

QString Hash_Archivo(const QString &path, const platform::DigestServices &services)
{
    // The component first: when it cannot be had, no file is opened.
    const auto hashed = digest::newMd5(services.createHashedData);

    // The lowest free number, given back however the read ends.
    const platform::FileLease lease = services.files->lease(path, platform::OpenAccess::Read);
    platform::raiseIf(digest::hashOpenedFile(lease.file(), *hashed));
    return hashed->Value();
}

} // namespace mdl_general

namespace digest {

void ObtengoHashArchivo(QString &HashdeArchivo, const QString &path, const platform::DigestServices &services)
{
    const platform::FileLease one = services.files->lease(1, path, platform::OpenAccess::Read);
    HashdeArchivo = mdl_general::Hash_Archivo(path, services);
}

} // namespace digest
