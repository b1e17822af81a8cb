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
// only on success; number 1 is given back whatever happens, a failure's included, so the caller's
// closing of it afterwards finds nothing open.
void ObtengoHashArchivo(
    QString &HashdeArchivo, const QString &path, const platform::DigestServices &services);

} // namespace digest
