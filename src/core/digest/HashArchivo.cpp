#include "digest/HashArchivo.h"

#include "digest/HashStream.h"
#include "platform/VbError.h"

namespace mdl_general {

QString Hash_Archivo(const QString &path, const platform::DigestServices &services)
{
    // The component first: when it cannot be had, no file is opened.
    const auto hashed = digest::newMd5(services.createHashedData);

    auto &files = *services.files;
    const int number = files.FreeFile();
    files.Open(number, path, platform::OpenAccess::Read);
    const auto failure = digest::hashOpenedFile(files.opened(number), *hashed);
    files.Close(number);
    platform::raiseIf(failure);
    return hashed->Value();
}

} // namespace mdl_general

namespace digest {

void ObtengoHashArchivo(QString &HashdeArchivo, const QString &path, const platform::DigestServices &services)
{
    services.files->Open(1, path, platform::OpenAccess::Read);
    HashdeArchivo = mdl_general::Hash_Archivo(path, services);
    services.files->Close(1);
}

} // namespace digest
