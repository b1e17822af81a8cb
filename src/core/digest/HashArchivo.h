#pragma once

#include "platform/DigestServices.h"

#include <QString>

namespace mdl_general {

// MD5 digest text (32 upper-case hexadecimal digits) of the file at `path`. Takes the lowest free
// file number for the read and gives it back whatever happens.
[[nodiscard]] QString Hash_Archivo(const QString &path, const platform::DigestServices &services);

} // namespace mdl_general

namespace digest {

// Holds the file open for reading under number 1 while its digest is taken. `HashdeArchivo` is written
// only on success; after a failure number 1 stays open for the caller's failure handling to close.
void ObtengoHashArchivo(
    QString &HashdeArchivo, const QString &path, const platform::DigestServices &services);

} // namespace digest
