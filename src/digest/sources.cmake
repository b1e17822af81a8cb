target_sources(marbeto_core PRIVATE
    digest/HashStream.h digest/HashStream.cpp
    digest/HashArchivo.h digest/HashArchivo.cpp
)
