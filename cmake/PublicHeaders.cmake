# The headers a game sees, laid out as they are installed: <prefix>/include/spryte/... and
# <prefix>/include/tensel/... . The build tree holds the same layout in VEKO_INCLUDE_DIR, made
# of links to the sources, so that everything in the tree includes <spryte/...> and
# <tensel/...> exactly as a game does, and the headers, which include each other by paths
# relative to themselves, are checked in the layout they are installed in.
set(VEKO_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)

# veko_public_headers(<folder> <header>...): links each header into <folder> of the build
# tree's include layout and installs it into the same folder under <prefix>/include.
function(veko_public_headers folder)
    file(MAKE_DIRECTORY ${VEKO_INCLUDE_DIR}/${folder})
    foreach(header ${ARGN})
        get_filename_component(source ${header} ABSOLUTE)
        get_filename_component(name ${header} NAME)
        set(link ${VEKO_INCLUDE_DIR}/${folder}/${name})
        if(IS_SYMLINK ${link})
            file(READ_SYMLINK ${link} current)
        else()
            set(current "")
        endif()
        if(NOT current STREQUAL source)
            file(REMOVE ${link})
            file(CREATE_LINK ${source} ${link} SYMBOLIC)
        endif()
        install(FILES ${source} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
    endforeach()
endfunction()

# veko_public_include(<target>): the target's users find the include layout, in the build tree
# and once installed.
function(veko_public_include target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        set(scope INTERFACE)
    else()
        set(scope PUBLIC)
    endif()
    target_include_directories(${target} ${scope}
        $<BUILD_INTERFACE:${VEKO_INCLUDE_DIR}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endfunction()
