# The checks of the fuzz targets, built in every configuration.
add_library(tavorin_fuzz_checks STATIC
    ${CMAKE_CURRENT_LIST_DIR}/json_reader_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_decode_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recovery_decode_check.cpp
)
target_include_directories(tavorin_fuzz_checks PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(tavorin_fuzz_checks PUBLIC tavorin_model tavorin_session Qt6::Core PRIVATE tavorin_settings)
