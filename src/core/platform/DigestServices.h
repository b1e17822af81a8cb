#pragma once

#include "platform/FileServices.h"
#include "platform/HashedData.h"

namespace platform {

// What the digest routines use outside themselves: the file-number table and a maker of hashing
// objects. The command line and the tests hand in their own; the windows extend it with their boxes
// and dialogs.
struct DigestServices
{
    FileServices *files = nullptr;
    HashedDataFactory createHashedData;
};

} // namespace platform
