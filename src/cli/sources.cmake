# The command-line program. Its parts live in their own library so that the tests can link them.
add_library(marbeto_cli_parts STATIC
    cli/Options.h cli/Options.cpp
    cli/Inputs.h cli/Inputs.cpp
    cli/FileWork.h cli/FileWork.cpp
    cli/ParallelDigests.h cli/ParallelDigests.cpp
    cli/Progress.h cli/Progress.cpp
    cli/Run.h cli/Run.cpp
)
target_link_libraries(marbeto_cli_parts PUBLIC marbeto_core)
target_compile_definitions(marbeto_cli_parts PRIVATE QT_NO_CAST_FROM_ASCII)
set_target_properties(marbeto_cli_parts PROPERTIES AUTOMOC OFF)

add_executable(marbeto-cli cli/main.cpp)
set_target_properties(marbeto-cli PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} AUTOMOC OFF)
target_link_libraries(marbeto-cli PRIVATE marbeto_cli_parts)
target_compile_definitions(marbeto-cli PRIVATE QT_NO_CAST_FROM_ASCII)
