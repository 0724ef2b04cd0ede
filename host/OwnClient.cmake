# Our client for a format takes the place of the framework's translation unit
# for it (JUCE's format target `juce_target`, its file named `juce_file`).
function(selvane_use_own_client juce_target juce_file our_file)
    get_target_property(sources ${juce_target} INTERFACE_SOURCES)
    list(FILTER sources EXCLUDE REGEX "/${juce_file}$")
    list(APPEND sources ${our_file})
    set_target_properties(${juce_target} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()

# The plug-in binary of a client of our own (CLAP, LV2): a module library of
# the client's sources around the plug-in's shared code, named `output_name`
# in `output_dir`. Only the format's entry points are seen from outside: two
# JUCE plug-ins in one host must not bind to each other's framework code.
function(selvane_add_client_module target output_name output_dir)
    add_library(${target} MODULE ${ARGN} ${PROJECT_SOURCE_DIR}/plugin/PluginEntry.cpp)
    selvane_use_plugin_code(${target})
    target_link_libraries(${target} PRIVATE juce::juce_recommended_config_flags)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME "${output_name}"
        LIBRARY_OUTPUT_DIRECTORY ${output_dir}
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
    if(NOT WIN32)
        target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
    endif()
endfunction()
