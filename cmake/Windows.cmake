# Windows (MinGW-w64 cross-build) settings of the plug-in targets.
if(NOT WIN32)
    return()
endif()
