# How the cross-built GoogleTest programs are run under Wine.
#
# Each Wine start takes about a second and, now and then, fails by itself
# before the program runs. One ctest entry per GoogleTest case (hundreds of
# starts) turns that rare failure into a likely red run that no test caused.
# So the cross-build gives ctest none of the GoogleTest cases:
# scripts/run-windows-tests.sh starts each GoogleTest program once, all its
# cases inside, from the list written here, and runs ctest for the other
# tests (scripts that start Wine themselves).
#
# A GoogleTest program is any target gtest_discover_tests was called for,
# anywhere below the directory given: that call marks the target with
# CTEST_DISCOVERED_TEST_COUNTER (one count per call) and adds the include
# file <binary dir>/<target>[<count>]_include.cmake to the directory's
# TEST_INCLUDE_FILES, which is what makes ctest list (under Wine) and run
# every case on its own.
#
# The list, <build>/windows-test-programs.txt, has one line per program:
# target name, program file and working directory (the folder ctest would
# run it in), separated by tabs.

function(_orvik_directories_below directory out_var)
    set(directories ${directory})
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        _orvik_directories_below(${subdirectory} below)
        list(APPEND directories ${below})
    endforeach()
    set(${out_var} ${directories} PARENT_SCOPE)
endfunction()

function(orvik_write_windows_test_list directory)
    _orvik_directories_below(${directory} directories)

    set(programs)
    foreach(dir IN LISTS directories)
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_property(discovered TARGET ${target} PROPERTY CTEST_DISCOVERED_TEST_COUNTER SET)
            if(discovered)
                list(APPEND programs ${target})
            endif()
        endforeach()
    endforeach()

    set(lines "")
    foreach(target IN LISTS programs)
        get_property(calls TARGET ${target} PROPERTY CTEST_DISCOVERED_TEST_COUNTER)
        get_property(working_directory TARGET ${target} PROPERTY BINARY_DIR)
        string(APPEND lines "${target}\t$<TARGET_FILE:${target}>\t${working_directory}\n")

        foreach(dir IN LISTS directories)
            get_property(binary_dir DIRECTORY ${dir} PROPERTY BINARY_DIR)
            get_property(includes DIRECTORY ${dir} PROPERTY TEST_INCLUDE_FILES)
            foreach(call RANGE 1 ${calls})
                list(REMOVE_ITEM includes "${binary_dir}/${target}[${call}]_include.cmake")
            endforeach()
            set_property(DIRECTORY ${dir} PROPERTY TEST_INCLUDE_FILES ${includes})
        endforeach()
    endforeach()

    file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/windows-test-programs.txt" CONTENT "${lines}")
endfunction()
