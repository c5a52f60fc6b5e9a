# libFuzzer targets: qx_add_fuzzer(NAME SOURCES ... LIBS ... [CORPUS dir]).
# Only with -DQX_BUILD_FUZZERS=ON and clang; scripts/fuzz.sh builds and runs them all.
if(QX_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "fuzzers need clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

function(qx_add_fuzzer name)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE qx_common ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY QX_FUZZERS "${name}|${ARG_CORPUS}")
endfunction()

# Writes build/fuzzers.list: one "name|corpus folder" line per fuzzer.
function(qx_write_fuzzer_list)
    get_property(fuzzers GLOBAL PROPERTY QX_FUZZERS)
    string(REPLACE ";" "\n" text "${fuzzers}")
    file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.list "${text}\n")
endfunction()
