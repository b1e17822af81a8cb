# util
target_sources(marbeto_core PRIVATE
    util/mdl_general.h util/mdl_general.cpp
    util/Valido_Caracter.h util/Valido_Caracter.cpp
    util/BuscoCarpeta.h util/BuscoCarpeta.cpp
    platform/SystemLookups.h platform/SystemLookups.cpp
    platform/FolderBrowser.h platform/FolderBrowser.cpp
)
