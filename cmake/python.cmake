# The Python modules are built for Debian's own interpreter (another python3
# may come first on PATH) into build/python/. A path file in that
# interpreter's site directory makes them importable from any folder; it
# names this build folder, so the last build to configure wins.

set(Python_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python interpreter the modules are built for")
set(PYBIND11_FINDPYTHON ON)
find_package(pybind11 CONFIG REQUIRED)

set(OSTRA_PYTHON_DIR ${PROJECT_BINARY_DIR}/python)
# CI runs in a clone that goes away: its build leaves the path file alone.
set(write_path_file ON)
if(DEFINED ENV{CI})
    set(write_path_file OFF)
endif()
option(OSTRA_PYTHON_PATH_FILE "Write ostra_hybrid.pth into the interpreter's site directory"
       ${write_path_file})

# ostra_add_python_module(NAME SOURCES ... DEPS ...)
function(ostra_add_python_module NAME)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    pybind11_add_module(${NAME} MODULE NO_EXTRAS ${ARG_SOURCES})
    target_link_libraries(${NAME} PRIVATE ${ARG_DEPS})
    target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${NAME} PRIVATE ${OSTRA_WARNINGS})
    set_target_properties(${NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${OSTRA_PYTHON_DIR}
                                             CXX_VISIBILITY_PRESET hidden)
endfunction()

if(OSTRA_PYTHON_PATH_FILE)
    execute_process(
        COMMAND ${Python_EXECUTABLE} -c "import site; print(site.getsitepackages()[0])"
        OUTPUT_VARIABLE site_directory OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    execute_process(COMMAND test -w "${site_directory}" RESULT_VARIABLE not_writable)
    if(status EQUAL 0 AND not_writable EQUAL 0)
        file(WRITE "${site_directory}/ostra_hybrid.pth" "${OSTRA_PYTHON_DIR}\n")
    else()
        message(STATUS "Cannot write into ${site_directory}: set PYTHONPATH=${OSTRA_PYTHON_DIR}")
    endif()
endif()

# ostra_add_python_test(FILE DEPENDS modules...): runs the unittest file with
# the build's modules and the sample models.
function(ostra_add_python_test FILE)
    get_filename_component(name ${FILE} NAME_WE)
    add_test(NAME python_${name}
             COMMAND ${Python_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${FILE}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(python_${name} PROPERTIES ENVIRONMENT
        "PYTHONPATH=${OSTRA_PYTHON_DIR};OSTRA_DATA_DIR=${PROJECT_SOURCE_DIR}/data;OSTRA_TOOL=$<TARGET_FILE:ostra-hybrid>")
endfunction()

# ostra_add_python_files(FILES...): pure-Python files and type stubs, copied
# beside the modules under the same relative path (a change is copied again
# at the next build).
function(ostra_add_python_files)
    foreach(file ${ARGN})
        configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${file} ${OSTRA_PYTHON_DIR}/${file} COPYONLY)
    endforeach()
endfunction()
