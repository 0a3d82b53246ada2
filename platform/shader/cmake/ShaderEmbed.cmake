# veko_embed_shaders(<target> NAMESPACE <ns> SOURCES <file.vksh>...)
#
# Assembles each source at build time with the `vksasm` tool and compiles the bytecode into
# <target> as constant data. For a source "sprite_game_vs.vksh" the generated header
# "shaders/sprite_game_vs.h" (on the target's include path) declares, in namespace <ns>:
#     extern const unsigned char sprite_game_vs[];
#     extern const unsigned long long sprite_game_vs_size;
function(veko_embed_shaders target)
    cmake_parse_arguments(E "" "NAMESPACE" "SOURCES" ${ARGN})
    if(NOT E_NAMESPACE)
        set(E_NAMESPACE shaders)
    endif()
    set(outdir ${CMAKE_CURRENT_BINARY_DIR}/embedded_shaders)
    # The tool writes into the folder; not every generator makes it for the outputs.
    file(MAKE_DIRECTORY ${outdir}/shaders)
    foreach(src ${E_SOURCES})
        get_filename_component(abs ${src} ABSOLUTE)
        get_filename_component(stem ${src} NAME_WE)
        set(cpp ${outdir}/${stem}.cpp)
        set(hdr ${outdir}/shaders/${stem}.h)
        add_custom_command(
            OUTPUT ${cpp} ${hdr}
            COMMAND vksasm --embed ${stem} --namespace ${E_NAMESPACE} --header ${hdr} -o ${cpp} ${abs}
            DEPENDS vksasm ${abs}
            COMMENT "Assembling shader ${src}"
            VERBATIM)
        target_sources(${target} PRIVATE ${cpp} ${hdr})
    endforeach()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${outdir}>)
endfunction()
