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

# veko_install(<target>...): installs libraries into the project's exported package.
function(veko_install)
    install(TARGETS ${ARGN} EXPORT SpryteTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/spryte)
endfunction()
