# libFuzzer targets: qx_add_fuzzer(NAME SOURCES ... LIBS ... [CORPUS dir] [MAX_LEN bytes]).
# MAX_LEN raises libFuzzer's input length limit (1 MB at most by default, usually far less): the
# readers of nested text need inputs long enough to nest deeper than any stack allows.
# Only with -DQX_BUILD_FUZZERS=ON and clang; scripts/fuzz.sh builds and runs them all.
if(QX_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "fuzzers need clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

function(qx_add_fuzzer name)
    cmake_parse_arguments(ARG "" "CORPUS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE qx_common ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY QX_FUZZERS "${name}|${ARG_CORPUS}|${ARG_MAX_LEN}")
endfunction()

# Writes build/fuzzers.list: one "name|corpus folder|max length" line per fuzzer.
function(qx_write_fuzzer_list)
    get_property(fuzzers GLOBAL PROPERTY QX_FUZZERS)
    string(REPLACE ";" "\n" text "${fuzzers}")
    file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.list "${text}\n")
endfunction()
