# Our client for a format takes the place of the framework's translation unit
# for it (JUCE's format target `juce_target`, its file named `juce_file`).
function(selvane_use_own_client juce_target juce_file our_file)
    get_target_property(sources ${juce_target} INTERFACE_SOURCES)
    list(FILTER sources EXCLUDE REGEX "/${juce_file}$")
    list(APPEND sources ${our_file})
    set_target_properties(${juce_target} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()
