# Selvane.lv2: our LV2 client (on the LV2 headers of Debian's lv2-dev) around
# the plug-in's shared code: the C glue (Lv2Client.cpp), the instance
# (Lv2Instance.cpp) and its editor (Lv2Editor.cpp), and the bundle's Turtle, written
# by selvane-lv2-turtle (Lv2Turtle.cpp) from the parameter table, the identity
# file and the factory bank.
set(SELVANE_LV2_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Selvane_artefacts/$<CONFIG>/LV2/Selvane.lv2)

add_executable(selvane-lv2-turtle ${CMAKE_CURRENT_LIST_DIR}/Lv2Turtle.cpp)
target_link_libraries(selvane-lv2-turtle PRIVATE selvane_dsp selvane_state)
target_include_directories(selvane-lv2-turtle PRIVATE ${SELVANE_GENERATED_DIR} ${CMAKE_SOURCE_DIR})

selvane_add_client_module(Selvane_LV2 "lib${SELVANE_NAME}" ${SELVANE_LV2_BUNDLE_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/Lv2Client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Lv2Instance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Lv2Editor.cpp)
set_target_properties(Selvane_LV2 PROPERTIES PREFIX "")

# The Turtle, written again whenever its writer changes (the tables it reads
# are compiled into it).
set(selvane_lv2_turtle ${SELVANE_LV2_BUNDLE_DIR}/manifest.ttl ${SELVANE_LV2_BUNDLE_DIR}/dsp.ttl ${SELVANE_LV2_BUNDLE_DIR}/ui.ttl)
add_custom_command(OUTPUT ${selvane_lv2_turtle}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SELVANE_LV2_BUNDLE_DIR}
    COMMAND selvane-lv2-turtle ${SELVANE_LV2_BUNDLE_DIR} lib${SELVANE_NAME}.so
    DEPENDS selvane-lv2-turtle
    COMMENT "Writing the LV2 bundle's Turtle")
add_custom_target(selvane-lv2-turtle-written ALL DEPENDS ${selvane_lv2_turtle})
add_dependencies(Selvane_LV2 selvane-lv2-turtle-written)
