# The layers the build enforces. Every library of src/ is declared with
#   tavorin_export_headers(TARGET FOLDER [PRIVATE] [HEADERS name.h ...])
# (FOLDER relative to src/; HEADERS: the target exports only these of a folder it shares).
# tavorin_check_layers(), called once every library is declared, checks before anything is
# compiled that each file of src/ includes headers only of its own library and of the libraries
# whose headers its library sees (those it links, and what they link publicly), so an include
# that points up, or sideways into a layer not linked, fails the build.

function(tavorin_export_headers target folder)
    cmake_parse_arguments(ARG "PRIVATE" "" "HEADERS" ${ARGN})
    if(ARG_PRIVATE)
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    else()
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    endif()
    set_property(GLOBAL APPEND PROPERTY TAVORIN_LAYER_TARGETS ${target})
    set_target_properties(${target} PROPERTIES
        TAVORIN_LAYER_FOLDER ${folder}
        TAVORIN_LAYER_HEADERS "${ARG_HEADERS}")
endfunction()

# The folders whose headers `target` passes on to what links it (its public links, recursively).
function(_tavorin_public_folders target out)
    set(folders)
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links)
        if(link MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET ${link})
            continue()
        endif()
        get_target_property(folder ${link} TAVORIN_LAYER_FOLDER)
        if(folder)
            list(APPEND folders ${folder})
        endif()
        _tavorin_public_folders(${link} more)
        list(APPEND folders ${more})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set(${out} ${folders} PARENT_SCOPE)
endfunction()

# The headers named and the sources of `target`, as absolute paths under src/.
function(_tavorin_named_files target folder headers out)
    set(base ${PROJECT_SOURCE_DIR}/src/${folder})
    list(TRANSFORM headers PREPEND ${base}/ OUTPUT_VARIABLE files)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${base})
        if(path MATCHES "^${PROJECT_SOURCE_DIR}/src/")
            list(APPEND files ${path})
        endif()
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

function(tavorin_check_layers)
    get_property(targets GLOBAL PROPERTY TAVORIN_LAYER_TARGETS)
    set(lines)
    set(inputs)
    set(known)
    set(claimed)
    # The files of the targets that export only some headers of a folder they share.
    foreach(target IN LISTS targets)
        get_target_property(folder ${target} TAVORIN_LAYER_FOLDER)
        get_target_property(headers ${target} TAVORIN_LAYER_HEADERS)
        list(APPEND known ${folder})
        if(headers)
            _tavorin_named_files(${target} ${folder} "${headers}" files)
            list(APPEND claimed ${files})
        endif()
    endforeach()
    foreach(target IN LISTS targets)
        get_target_property(folder ${target} TAVORIN_LAYER_FOLDER)
        get_target_property(headers ${target} TAVORIN_LAYER_HEADERS)
        # What the target sees: its own folder, and each linked library's with what it passes on.
        set(seen ${folder})
        get_target_property(links ${target} LINK_LIBRARIES)
        foreach(link IN LISTS links)
            if(NOT TARGET ${link})
                continue()
            endif()
            get_target_property(linked ${link} TAVORIN_LAYER_FOLDER)
            if(linked)
                list(APPEND seen ${linked})
            endif()
            _tavorin_public_folders(${link} passed)
            list(APPEND seen ${passed})
        endforeach()
        list(REMOVE_DUPLICATES seen)
        # Its files: the headers it names, or every file of its folder that no other target
        # names.
        if(headers)
            _tavorin_named_files(${target} ${folder} "${headers}" files)
        else()
            file(GLOB files CONFIGURE_DEPENDS
                ${PROJECT_SOURCE_DIR}/src/${folder}/*.h ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
            list(REMOVE_ITEM files ${claimed} "")
        endif()
        list(FILTER files INCLUDE REGEX "\\.(h|cpp)$")
        string(REPLACE ";" "," seenText "${seen}")
        foreach(file IN LISTS files)
            list(APPEND lines "${file}|${target}|${seenText}")
        endforeach()
        list(APPEND inputs ${files})
    endforeach()
    string(REPLACE ";" "," knownText "${known}")
    list(PREPEND lines "known|${knownText}")
    list(JOIN lines "\n" text)
    set(listFile ${CMAKE_BINARY_DIR}/tavorin_layers.txt)
    file(WRITE ${listFile} "${text}\n")
    set(stamp ${CMAKE_BINARY_DIR}/tavorin_layers.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DLAYERS=${listFile} -DSOURCE_ROOT=${PROJECT_SOURCE_DIR}/src
                -P ${PROJECT_SOURCE_DIR}/cmake/TavorinCheckLayers.cmake
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${inputs} ${listFile} ${PROJECT_SOURCE_DIR}/cmake/TavorinCheckLayers.cmake
        COMMENT "Checking that every include points down the layers"
        VERBATIM)
    add_custom_target(tavorin_layers ALL DEPENDS ${stamp})
    foreach(target IN LISTS targets)
        add_dependencies(${target} tavorin_layers)
    endforeach()
endfunction()
