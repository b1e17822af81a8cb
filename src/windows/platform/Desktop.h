#pragma once

#include <QString>

namespace platform {

// What the desktop does for the windows outside the program: showing a folder in the file manager.
// Tests replace it and read what was asked.
class DesktopService
{
public:
    virtual ~DesktopService() = default;
    // Opens `folder` in the desktop's file manager; false when nothing could open it.
    virtual bool openFolder(const QString &folder);
};

} // namespace platform
