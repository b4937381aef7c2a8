# Shared build rules: every library folder is one shared library whose sources
# are the .cpp files below it; headers sit beside them and are included from
# the repository root ("platform/core/basic/logger.h").

set(OSTRA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
# Project code builds without warnings; turn this off to try a change that
# does not yet.
option(OSTRA_WARNINGS_AS_ERRORS "Treat warnings in project code as errors" ON)
if(OSTRA_WARNINGS_AS_ERRORS)
    list(APPEND OSTRA_WARNINGS -Werror)
endif()

# ostra_add_library(NAME ALIAS <alias> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
function(ostra_add_library NAME)
    cmake_parse_arguments(ARG "" "ALIAS" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        # A folder of headers only (or not yet written) is an interface target.
        add_library(${NAME} INTERFACE)
        add_library(${ARG_ALIAS} ALIAS ${NAME})
        target_include_directories(${NAME} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${NAME} INTERFACE ${ARG_PUBLIC_DEPS})
        return()
    endif()
    add_library(${NAME} SHARED ${sources} ${headers})
    add_library(${ARG_ALIAS} ALIAS ${NAME})
    target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${NAME} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_compile_options(${NAME} PRIVATE ${OSTRA_WARNINGS})
    set_target_properties(${NAME} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()

# ostra_add_test(NAME DEPS ...): one test executable from every .cpp below the
# current folder, registered with CTest.
function(ostra_add_test NAME)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${NAME} ${sources})
    target_link_libraries(${NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_options(${NAME} PRIVATE ${OSTRA_WARNINGS})
    target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${NAME} PRIVATE OSTRA_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
    add_test(NAME ${NAME} COMMAND ${NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# ostra_add_benchmark(NAME SOURCES ... DEPS ...)
function(ostra_add_benchmark NAME)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${NAME} ${ARG_SOURCES})
    target_link_libraries(${NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    target_compile_options(${NAME} PRIVATE ${OSTRA_WARNINGS})
    set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()
