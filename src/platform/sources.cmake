target_sources(marbeto_core PRIVATE
    platform/VbError.h platform/VbError.cpp
    platform/FileServices.h platform/FileServices.cpp
    platform/HashedData.h platform/HashedData.cpp
    platform/MessageBox.h platform/MessageBox.cpp
    platform/CommonDialog.h platform/CommonDialog.cpp
    platform/Paths.h
    platform/Services.h platform/Services.cpp
)
