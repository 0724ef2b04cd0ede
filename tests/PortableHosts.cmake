# Small hosts of our own, one a format, that load the plug-ins as hosts do:
# built for Linux and, by the Windows cross build, for Windows, where the
# tests run them under Wine. Each checks the plug-in through its format's own
# calls (PortableHostChecks.h holds what they share).

# A small VST 2.x host of our own that loads the library as hosts do: the
# tests run it against the Linux library, and under wine64 against the Windows one.
add_executable(selvane-portable-vst-host ${PROJECT_SOURCE_DIR}/tests/windows/PortableVstHost.cpp)
target_include_directories(selvane-portable-vst-host PRIVATE ${SELVANE_VST2_SDK_DIR} ${SELVANE_GENERATED_DIR})
target_compile_definitions(selvane-portable-vst-host PRIVATE FST_DONT_DEPRECATE_UNKNOWN=1)
target_compile_options(selvane-portable-vst-host PRIVATE -Wno-cpp)
if(WIN32)
    target_link_options(selvane-portable-vst-host PRIVATE -static -static-libgcc -static-libstdc++)
else()
    target_link_libraries(selvane-portable-vst-host PRIVATE ${CMAKE_DL_LIBS})
endif()

# A small VST3 host of our own on the SDK's interfaces (and its memory
# stream and host application classes), built for Linux and Windows like the
# VST 2.x one.
set(selvane_vst3_sdk ${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK)
add_executable(selvane-portable-vst3-host ${PROJECT_SOURCE_DIR}/tests/windows/PortableVst3Host.cpp
    ${selvane_vst3_sdk}/pluginterfaces/base/coreiids.cpp
    ${selvane_vst3_sdk}/pluginterfaces/base/funknown.cpp
    ${selvane_vst3_sdk}/pluginterfaces/base/ustring.cpp
    ${selvane_vst3_sdk}/public.sdk/source/common/memorystream.cpp
    ${selvane_vst3_sdk}/public.sdk/source/vst/vstinitiids.cpp
    ${selvane_vst3_sdk}/public.sdk/source/vst/hosting/hostclasses.cpp
    ${selvane_vst3_sdk}/public.sdk/source/vst/hosting/pluginterfacesupport.cpp
    ${selvane_vst3_sdk}/base/source/fstring.cpp
    ${selvane_vst3_sdk}/base/source/baseiids.cpp
    ${selvane_vst3_sdk}/base/source/fdebug.cpp
    ${selvane_vst3_sdk}/base/source/fobject.cpp
    ${selvane_vst3_sdk}/base/source/updatehandler.cpp
    ${selvane_vst3_sdk}/base/thread/source/flock.cpp)
target_include_directories(selvane-portable-vst3-host PRIVATE ${selvane_vst3_sdk} ${SELVANE_GENERATED_DIR})
target_compile_definitions(selvane-portable-vst3-host PRIVATE RELEASE=1)
# (its editor session reads the script's commands on a thread of its own)
find_package(Threads REQUIRED)
target_link_libraries(selvane-portable-vst3-host PRIVATE Threads::Threads)
if(WIN32)
    target_link_options(selvane-portable-vst3-host PRIVATE -static -static-libgcc -static-libstdc++)
else()
    find_package(X11 REQUIRED)
    target_link_libraries(selvane-portable-vst3-host PRIVATE ${CMAKE_DL_LIBS} X11::X11)
endif()

# A CLAP host of our own, built for Linux and Windows like the two above.
add_executable(selvane-clap-host ${PROJECT_SOURCE_DIR}/tests/clap/ClapHost.cpp)
target_include_directories(selvane-clap-host PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests ${SELVANE_GENERATED_DIR})
target_link_libraries(selvane-clap-host PRIVATE Threads::Threads)
if(WIN32)
    target_link_options(selvane-clap-host PRIVATE -static -static-libgcc -static-libstdc++)
    target_link_libraries(selvane-clap-host PRIVATE gdi32 user32)
else()
    target_link_libraries(selvane-clap-host PRIVATE ${CMAKE_DL_LIBS} X11::X11)
endif()
