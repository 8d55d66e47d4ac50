# Shared compile settings for every Tavorin target: warnings, sanitizers.
add_library(tavorin_settings INTERFACE)
target_compile_options(tavorin_settings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(TAVORIN_WERROR)
    target_compile_options(tavorin_settings INTERFACE -Werror)
endif()
if(TAVORIN_SANITIZE)
    target_compile_options(tavorin_settings INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(tavorin_settings INTERFACE -fsanitize=address,undefined)
endif()
if(TAVORIN_TSAN)
    # ThreadSanitizer does not model fences (GCC warns with -Wtsan). The only ones are in the
    # seqlocks of the shared-frames control block, which other processes write: it cannot see
    # those writers either.
    target_compile_options(tavorin_settings INTERFACE -fsanitize=thread -fno-omit-frame-pointer
        -Wno-tsan)
    target_link_options(tavorin_settings INTERFACE -fsanitize=thread)
endif()
if(TAVORIN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Coverage for libFuzzer in every Tavorin target, with ASan and UBSan.
    target_compile_options(tavorin_settings INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    target_link_options(tavorin_settings INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(tavorin_settings INTERFACE
    TAVORIN_VERSION="${PROJECT_VERSION}")
