# The engine's shader programs, assembled at build time and compiled into the library as
# constant data (namespace Veko::ShaderCode, headers "shaders/<stem>.h").
# Each shader object that uses the flat-colour program carries its own copy of the bytecode:
# the source is copied once per user under the name its array takes.
set(_shader_dir ${CMAKE_CURRENT_LIST_DIR})
set(_shader_copies ${CMAKE_CURRENT_BINARY_DIR}/shader_copies)
set(_shader_sources
    ${_shader_dir}/sprite_vs.vksh
    ${_shader_dir}/sprite_ps.vksh
    ${_shader_dir}/corner_vs.vksh
    ${_shader_dir}/tri_corner_vs.vksh
    ${_shader_dir}/transform_vs.vksh
    ${_shader_dir}/line_transform_vs.vksh
    ${_shader_dir}/empty_vs.vksh
    ${_shader_dir}/empty_ps.vksh)
foreach(_user quad box tri line)
    configure_file(${_shader_dir}/flat_ps.vksh ${_shader_copies}/flat_${_user}_ps.vksh COPYONLY)
    list(APPEND _shader_sources ${_shader_copies}/flat_${_user}_ps.vksh)
endforeach()
veko_embed_shaders(spryte NAMESPACE Veko::ShaderCode SOURCES ${_shader_sources})
