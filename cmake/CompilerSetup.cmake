# Compiler launcher, warnings and sanitizers shared by every target of the project.

find_program(SPRYTE_CCACHE ccache)
if(SPRYTE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER ${SPRYTE_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${SPRYTE_CCACHE})
endif()

add_library(veko_warnings INTERFACE)
target_compile_options(veko_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wformat=2
    $<$<BOOL:${SPRYTE_WERROR}>:-Werror>)

if(SPRYTE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# veko_target(<target>): the project's warnings, kept private to the target.
function(veko_target target)
    target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:veko_warnings>)
endfunction()

# veko_install(<target>...): installs libraries into the project's exported package. Their
# headers need C++20, so every user of the package compiles with it.
function(veko_install)
    foreach(target ${ARGN})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            target_compile_features(${target} INTERFACE cxx_std_20)
        else()
            target_compile_features(${target} PUBLIC cxx_std_20)
        endif()
    endforeach()
    install(TARGETS ${ARGN} EXPORT SpryteTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
