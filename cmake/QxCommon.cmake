# qx_common carries the language level, warnings and strict Qt macros to every target of the project.
add_library(qx_common INTERFACE)
target_compile_features(qx_common INTERFACE cxx_std_17)
target_compile_options(qx_common INTERFACE -Wall -Wextra)
# Exported symbols make crash traces readable.
target_link_options(qx_common INTERFACE -rdynamic)
target_compile_definitions(qx_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    MSGPACK_NO_BOOST
    QX_VERSION_TEXT="${PROJECT_VERSION}")
target_include_directories(qx_common INTERFACE ${PROJECT_SOURCE_DIR})

if(QX_SANITIZE)
    set(_qx_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_compile_options(${_qx_san})
    add_link_options(${_qx_san})
endif()
if(QX_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Adds a static library for one subsystem folder: qx_add_subsystem(NAME SOURCES... [LIBS ...])
function(qx_add_subsystem name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC qx_common ${ARG_LIBS})
endfunction()
