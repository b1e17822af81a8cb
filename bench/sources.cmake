# bench/run.sh uses these: the digest routine on its own, and a timer that also reads a child's peak memory.
add_executable(bench_digest ${CMAKE_CURRENT_SOURCE_DIR}/bench_digest.cpp)
target_link_libraries(bench_digest PRIVATE marbeto_core)
target_compile_definitions(bench_digest PRIVATE QT_NO_CAST_FROM_ASCII)

add_executable(bench_time ${CMAKE_CURRENT_SOURCE_DIR}/bench_time.cpp)
set_target_properties(bench_time PROPERTIES AUTOMOC OFF)

# The multi-buffer MD5 engine in memory, kernel by kernel, against one QCryptographicHash chain.
add_executable(bench_md5mb ${CMAKE_CURRENT_SOURCE_DIR}/bench_md5mb.cpp)
target_link_libraries(bench_md5mb PRIVATE marbeto_md5mb Qt6::Core)
