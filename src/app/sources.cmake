# The window program's command line, Qt Core only: it is read before any display is needed, and the
# tests link it on its own.
add_library(marbeto_app_args STATIC app/Arguments.h app/Arguments.cpp)
target_include_directories(marbeto_app_args PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(marbeto_app_args PUBLIC Qt6::Core)
target_compile_definitions(marbeto_app_args PRIVATE QT_NO_CAST_FROM_ASCII)
set_target_properties(marbeto_app_args PROPERTIES AUTOMOC OFF)

target_sources(marbeto PRIVATE app/OpenRequested.cpp)
target_link_libraries(marbeto PRIVATE marbeto_app_args)
target_compile_definitions(marbeto PRIVATE QT_NO_CAST_FROM_ASCII)
