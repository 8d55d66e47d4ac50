# The checks of the fuzz targets, built in every configuration.
add_library(tavorin_fuzz_checks STATIC
    ${CMAKE_CURRENT_LIST_DIR}/json_reader_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_decode_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recovery_decode_check.cpp
)
target_include_directories(tavorin_fuzz_checks PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(tavorin_fuzz_checks PUBLIC tavorin_model tavorin_session Qt6::Core PRIVATE tavorin_settings)

# The checks of the control server's readers (HTTP requests, OSC packets). Their corpus,
# tests/fuzz/control_corpus, is replayed by control_tests in every build.
add_library(tavorin_control_fuzz_checks STATIC ${CMAKE_CURRENT_LIST_DIR}/control_checks.cpp)
target_include_directories(tavorin_control_fuzz_checks PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(tavorin_control_fuzz_checks PUBLIC tavorin_control Qt6::Core
    PRIVATE tavorin_settings)
