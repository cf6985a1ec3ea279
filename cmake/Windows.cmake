# Windows (MinGW-w64 cross-build) settings of the plug-in targets.
if(NOT WIN32)
    return()
endif()

# --- Image and compression libraries ----------------------------------------
# This JUCE is built against the system's zlib, libpng and libjpeg, which it
# links itself only on Linux. For MinGW, zlib comes with Debian's
# libz-mingw-w64-dev and scripts/setup-windows.sh builds static libpng and
# libjpeg into ORVIK_MINGW_PREFIX (see cmake/mingw-w64.cmake). All three are
# linked by full path, so that no DLL of theirs (libz.dll.a is beside libz.a)
# is ever picked up.
if(NOT ORVIK_MINGW_PREFIX)
    message(FATAL_ERROR "ORVIK_MINGW_PREFIX is not set: configure with -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake")
endif()
if(NOT ORVIK_MINGW_SYSROOT)
    set(ORVIK_MINGW_SYSROOT "/usr/x86_64-w64-mingw32")
endif()

set(ORVIK_WINDOWS_IMAGE_LIBRARIES
    "${ORVIK_MINGW_PREFIX}/lib/libpng16.a"
    "${ORVIK_MINGW_PREFIX}/lib/libjpeg.a"
    "${ORVIK_MINGW_SYSROOT}/lib/libz.a")
foreach(library IN LISTS ORVIK_WINDOWS_IMAGE_LIBRARIES)
    if(NOT EXISTS "${library}")
        message(FATAL_ERROR "${library} is missing: run scripts/setup-windows.sh")
    endif()
endforeach()

# The libraries go with the JUCE modules that use them (juce_core: zlib;
# juce_graphics: libpng, libjpeg), so every target that compiles those
# modules gets headers and libraries: the plug-in's shared code, and any
# test program that builds JUCE itself.
target_include_directories(juce_graphics INTERFACE "${ORVIK_MINGW_PREFIX}/include")
target_link_libraries(juce_graphics INTERFACE
    "${ORVIK_MINGW_PREFIX}/lib/libpng16.a"
    "${ORVIK_MINGW_PREFIX}/lib/libjpeg.a")
target_link_libraries(juce_core INTERFACE "${ORVIK_MINGW_SYSROOT}/lib/libz.a")

# --- Compiler and linker ------------------------------------------------------
# JUCE's larger translation units (juce_gui_basics, the VST3 wrapper and
# hosting) exceed the section limit of the default COFF object format.
# Everything is linked statically: neither deliverable, nor any test program,
# needs a MinGW runtime DLL (libstdc++, libgcc, winpthread) beside it; only
# Windows system DLLs are imported. The shared code passes both on to the
# two wrappers and the plug-in tests (all made before this file is read);
# the directory options cover every target made after it (tests, tools).
set(ORVIK_WINDOWS_COMPILE_OPTIONS $<$<COMPILE_LANGUAGE:C,CXX>:-Wa,-mbig-obj>)
set(ORVIK_WINDOWS_LINK_OPTIONS -static -static-libgcc -static-libstdc++)
target_compile_options(OrvikVeltrana PUBLIC ${ORVIK_WINDOWS_COMPILE_OPTIONS})
target_link_options(OrvikVeltrana PUBLIC ${ORVIK_WINDOWS_LINK_OPTIONS})
add_compile_options(${ORVIK_WINDOWS_COMPILE_OPTIONS})
add_link_options(${ORVIK_WINDOWS_LINK_OPTIONS})

# Release programs carry no symbol table (the static runtime libraries bring
# theirs): about 8 MB instead of 13 MB each.
target_link_options(OrvikVeltrana PUBLIC $<$<CONFIG:Release,MinSizeRel>:-s>)

# --- Version resource -------------------------------------------------------
# The file version of both deliverables is 0.1.0, while the application and
# the plug-in classes report the project's version (JucePlugin_VersionString,
# from juce_add_plugin's VERSION). JUCE 7.0.5 writes its version resource
# (resources.rc, made by juceaide) from that same VERSION, without a binary
# product version, and for the standalone program only. So each deliverable
# gets a resource of its own, and the standalone program's JUCE resources.rc
# is left out. (JUCE's JUCE_USER_DEFINED_RC_FILE hook would need a quoted
# path in a definition, which windres loses on the way to its preprocessor.)
set(ORVIK_FILE_VERSION "0.1.0" CACHE STRING "File and product version in the Windows version resource")

get_target_property(product_name OrvikVeltrana JUCE_PRODUCT_NAME)
get_target_property(company_name OrvikVeltrana JUCE_COMPANY_NAME)
string(REPLACE "." "," version_numbers "${ORVIK_FILE_VERSION}.0")
set(version_rc_template "${CMAKE_CURRENT_LIST_DIR}/VersionInfo.rc.in")

function(orvik_add_version_resource target file_name file_type)
    set(ORVIK_RC_COMPANY "${company_name}")
    set(ORVIK_RC_PRODUCT "${product_name}")
    set(ORVIK_RC_DESCRIPTION "${product_name}")
    set(ORVIK_RC_VERSION "${ORVIK_FILE_VERSION}")
    set(ORVIK_RC_VERSION_NUMBERS "${version_numbers}")
    set(ORVIK_RC_FILE_NAME "${file_name}")
    set(ORVIK_RC_FILE_TYPE "${file_type}")
    set(rc_file "${CMAKE_CURRENT_BINARY_DIR}/version/${target}.rc")
    configure_file("${version_rc_template}" "${rc_file}" @ONLY)

    get_target_property(sources ${target} SOURCES)
    if(sources)
        list(FILTER sources EXCLUDE REGEX "/JuceLibraryCode/resources\\.rc$")
        set_property(TARGET ${target} PROPERTY SOURCES ${sources})
    endif()
    target_sources(${target} PRIVATE "${rc_file}")
endfunction()

orvik_add_version_resource(OrvikVeltrana_Standalone "${product_name}.exe" VFT_APP)
orvik_add_version_resource(OrvikVeltrana_VST3 "${product_name}.vst3" VFT_DLL)
