# How a test is declared. Each test program once, by selvane_test_program:
#
#   selvane_test_program(NAME SOURCES file...
#       [PLUGIN_CODE]                 runs the real processor (selvane_use_plugin_code)
#       [LINKS target...] [DEFINITIONS definition...] [INCLUDES folder...] [OPTIONS option...]
#       [DEPENDS target...]           built first: the programs and files its tests run
#       [LABELS label...]             the CTest labels of the tests it brings:
#       [DISCOVER]                    each GoogleTest case a CTest test of its own (Suite.Case), or
#       [TEST test-name]              one CTest test running the whole program
#       [PROPERTIES property value...]  further properties of those tests
#       [INSTRUMENTED run...])        the instrumented runs it is part of (below)
#
# and every other test (a script, or a program run with arguments) by selvane_test:
#
#   selvane_test(NAME LABELS label... COMMAND command argument... [NEEDS target...]
#       [PROPERTIES property value...])
#
# NEEDS names what the test runs besides its command's program and the targets its arguments
# name by $<TARGET_FILE:...> or $<TARGET_FILE_DIR:...>.
#
# Each label has a build target, tests-LABEL, that builds everything the tests of that label run,
# the way `ctest -L LABEL` picks them (a pattern: tests-unit builds the unit-core programs too);
# tests-all builds every test program. `make check` builds tests-unit-core and runs `ctest -L core`,
# then builds tests-unit and runs the rest of `ctest -L unit`.
#
# Instrumented runs. A build configured with SELVANE_INSTRUMENTED_RUN=RUN (scripts/fuzz.sh and
# scripts/sanitizer-tests.sh configure their build folders so) declares only the test programs
# that are part of RUN and registers only their own tests: tests-all builds them, and `ctest`
# in that folder runs them.
#   fuzz      scripts/fuzz.sh --unit-tests: clang, AddressSanitizer + UBSan, in build-fuzz
#   address   scripts/sanitizer-tests.sh address (make sanitize): AddressSanitizer + UBSan, in build-asan
#   thread    scripts/sanitizer-tests.sh thread: ThreadSanitizer, in build-tsan

set(SELVANE_INSTRUMENTED_RUN "" CACHE STRING
    "The instrumented run this build is for (fuzz, address or thread), or empty for the whole suite")
set_property(CACHE SELVANE_INSTRUMENTED_RUN PROPERTY STRINGS "" fuzz address thread)

# What the tests of each label run, for the tests-LABEL targets.
function(_selvane_tests_need labels)
    foreach(label IN LISTS labels)
        set_property(GLOBAL APPEND PROPERTY SELVANE_TEST_LABELS ${label})
        set_property(GLOBAL APPEND PROPERTY SELVANE_TESTS_NEED_${label} ${ARGN})
    endforeach()
endfunction()

function(selvane_test_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "PLUGIN_CODE;DISCOVER" "TEST"
        "SOURCES;LINKS;DEFINITIONS;INCLUDES;OPTIONS;DEPENDS;LABELS;PROPERTIES;INSTRUMENTED")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "selvane_test_program(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(SELVANE_INSTRUMENTED_RUN AND NOT SELVANE_INSTRUMENTED_RUN IN_LIST arg_INSTRUMENTED)
        return()
    endif()
    if((arg_DISCOVER OR arg_TEST) AND NOT arg_LABELS)
        message(FATAL_ERROR "selvane_test_program(${name}): its tests need LABELS")
    endif()

    add_executable(${name} ${arg_SOURCES})
    if(arg_PLUGIN_CODE)
        selvane_use_plugin_code(${name})
    endif()
    target_link_libraries(${name} PRIVATE ${arg_LINKS})
    target_include_directories(${name} PRIVATE ${arg_INCLUDES})
    target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
    target_compile_options(${name} PRIVATE ${arg_OPTIONS})
    if(arg_DEPENDS)
        add_dependencies(${name} ${arg_DEPENDS})
    endif()
    set_property(GLOBAL APPEND PROPERTY SELVANE_TEST_PROGRAMS ${name})

    if(arg_DISCOVER)
        # A value-parameterised case keeps its index in its name: its printed value
        # would carry the bytes of its pointers, a new name in every run.
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
            PROPERTIES ${arg_PROPERTIES} LABELS "${arg_LABELS}")
    elseif(arg_TEST)
        add_test(NAME ${arg_TEST} COMMAND ${name})
        set_tests_properties(${arg_TEST} PROPERTIES LABELS "${arg_LABELS}" ${arg_PROPERTIES})
    endif()
    if(arg_DISCOVER OR arg_TEST)
        _selvane_tests_need("${arg_LABELS}" ${name})
    endif()
endfunction()

function(selvane_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LABELS;COMMAND;NEEDS;PROPERTIES")
    if(arg_UNPARSED_ARGUMENTS OR NOT arg_LABELS OR NOT arg_COMMAND)
        message(FATAL_ERROR "selvane_test(${name}): LABELS and COMMAND, then NEEDS and PROPERTIES")
    endif()
    if(SELVANE_INSTRUMENTED_RUN)
        return()
    endif()
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
    set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}" ${arg_PROPERTIES})

    set(needs ${arg_NEEDS})
    list(GET arg_COMMAND 0 program)
    if(TARGET ${program})
        list(APPEND needs ${program})
    endif()
    string(REGEX MATCHALL "\\$<TARGET_FILE(_DIR)?:[^>]+>" named "${arg_COMMAND}")
    foreach(reference IN LISTS named)
        string(REGEX REPLACE "^\\$<TARGET_FILE(_DIR)?:(.+)>$" "\\2" target "${reference}")
        list(APPEND needs ${target})
    endforeach()
    _selvane_tests_need("${arg_LABELS}" ${needs})
endfunction()

# The tests-LABEL targets and tests-all; called once every test is declared.
function(selvane_add_test_targets)
    get_property(labels GLOBAL PROPERTY SELVANE_TEST_LABELS)
    list(REMOVE_DUPLICATES labels)
    foreach(label IN LISTS labels)
        set(needs "")
        foreach(other IN LISTS labels)
            if(other MATCHES "${label}")
                get_property(other_needs GLOBAL PROPERTY SELVANE_TESTS_NEED_${other})
                list(APPEND needs ${other_needs})
            endif()
        endforeach()
        list(REMOVE_DUPLICATES needs)
        add_custom_target(tests-${label})
        if(needs)
            add_dependencies(tests-${label} ${needs})
        endif()
    endforeach()
    get_property(programs GLOBAL PROPERTY SELVANE_TEST_PROGRAMS)
    add_custom_target(tests-all)
    if(programs)
        add_dependencies(tests-all ${programs})
    endif()
endfunction()
