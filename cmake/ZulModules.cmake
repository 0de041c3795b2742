# How to declare a module (in the top CMakeLists.txt, lower layers first: a
# module depends only on modules declared before it):
#
#   zul_module(<name> [TSAN] [DIRS <dir>...] [FILES <file>...] [EXCLUDE <file name>...]
#              [DEPS <target>...] [TEST_DEPS <target>...])
#
# DIRS    source folders (relative to the top folder); the module owns every
#         *.h and *.cpp directly inside them, except the file names in EXCLUDE.
# FILES   single files the module owns besides (exclude them from the module
#         whose DIRS hold them).
# DEPS    exactly the modules whose headers the module's files include, plus
#         any outside targets (Threads::Threads, PkgConfig::...). The layering
#         test fails on an include of a module missing from DEPS, on a DEPS
#         module that no include needs and on a DEPS module declared after
#         this one (which any cycle has).
# Tests:  the *_test.cpp files in tests/<dir> for each of DIRS (with the
#         headers beside them) become one
#         GoogleTest program <name>_test that links the module, the test
#         support library and TEST_DEPS, with the main of tests/main/ (a
#         skip where CI is set fails it, unless docs/development.md lists its
#         reason) and the guard that ends it on a thread started otherwise
#         than as a posix::NamedThread (tests/main/thread_guard.cpp). With ZUL_TEST_EACH_CASE each of its
#         cases is a CTest test of its own (`ctest -R <case>`); without, the
#         program is one CTest test, which saves a process start per case.
# TSAN    the test program runs under ThreadSanitizer too (preset tsan, which
#         builds target zul_tsan_tests and runs the tests labelled tsan): the
#         list of every program whose tests run the module on several
#         threads, and of those that use up the process's descriptors, which
#         UBSan cannot check.
#
# A module with *.cpp files is a static library, one without an interface
# library.
#
# Every C++ file below src/, platform/, shared/, tools/, tests/ and bench/
# belongs to exactly one target, and is named *.cpp or *.h: a folder that no
# module's DIRS name, its tests with it, would else be left out of the build
# and CI pass without them. The configuration ends with that check
# (zul_check_unbuilt, cmake/check_unbuilt.py) and is refused on a file left
# out; a C++ file added anywhere there configures again at the next build.
#
# Headers are included by their path below src/, shared/src/ or platform/ or
# tools/, e.g. "BasicFunctions/model/element.h" or "ara/per/kvs_type.h".
set(ZUL_INCLUDE_ROOTS src shared/src platform tools)
set(ZUL_INCLUDE_DIRS)
foreach(root IN LISTS ZUL_INCLUDE_ROOTS)
  list(APPEND ZUL_INCLUDE_DIRS ${PROJECT_SOURCE_DIR}/${root})
endforeach()

if(ZUL_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  option(ZUL_TEST_EACH_CASE "Register each GoogleTest case as a CTest test of its own (else one per program)" ON)
endif()

function(zul_module name)
  cmake_parse_arguments(M "TSAN" "" "DIRS;FILES;EXCLUDE;DEPS;TEST_DEPS" ${ARGN})
  set(files)
  foreach(dir IN LISTS M_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    foreach(ex IN LISTS M_EXCLUDE)
      list(FILTER found EXCLUDE REGEX "/${ex}$")
    endforeach()
    list(APPEND files ${found})
  endforeach()
  foreach(file IN LISTS M_FILES)
    list(APPEND files ${PROJECT_SOURCE_DIR}/${file})
  endforeach()
  set(sources ${files})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${ZUL_INCLUDE_DIRS})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ZUL_INCLUDE_DIRS})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()

  # One line per module for the layering test: name, owned files, DEPS.
  set(relative)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${file})
    list(APPEND relative ${path})
  endforeach()
  list(JOIN relative "," relative)
  list(JOIN M_DEPS "," deps)
  set_property(GLOBAL APPEND PROPERTY ZUL_MODULES ${name})
  set_property(GLOBAL APPEND PROPERTY ZUL_MODULE_LINES "${name} ${relative} ${deps}")

  if(ZUL_BUILD_TESTS)
    set(tests)
    set(test_headers)
    foreach(dir IN LISTS M_DIRS)
      file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*_test.cpp)
      list(APPEND tests ${found})
      file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.h)
      list(APPEND test_headers ${found})
    endforeach()
    if(tests)
      add_executable(${name}_test ${tests} ${test_headers})
      target_link_libraries(${name}_test PRIVATE ${name} ${M_TEST_DEPS} zul_test_support GTest::gtest GTest::gmock
                                                 zul_test_main zul_thread_guard)
      set(labels)
      if(M_TSAN)
        set(labels PROPERTIES LABELS tsan)
        set_property(GLOBAL APPEND PROPERTY ZUL_TSAN_TESTS ${name}_test)
      endif()
      if(ZUL_TEST_EACH_CASE)
        gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60 ${labels})
      else()
        add_test(NAME ${name}_test COMMAND ${name}_test)
        if(labels)
          set_tests_properties(${name}_test ${labels})
        endif()
      endif()
    endif()
  endif()
endfunction()

# After the last module: zul_system links every module; with tests on, the
# layering test checks each module's includes against its DEPS, and
# zul_tsan_tests builds the test programs of the modules marked TSAN.
function(zul_modules_done)
  get_property(modules GLOBAL PROPERTY ZUL_MODULES)
  add_library(zul_system INTERFACE)
  target_link_libraries(zul_system INTERFACE ${modules})
  if(ZUL_BUILD_TESTS)
    get_property(tsan_tests GLOBAL PROPERTY ZUL_TSAN_TESTS)
    add_custom_target(zul_tsan_tests)
    add_dependencies(zul_tsan_tests ${tsan_tests})
    get_property(lines GLOBAL PROPERTY ZUL_MODULE_LINES)
    list(JOIN lines "\n" text)
    file(WRITE ${PROJECT_BINARY_DIR}/zul_modules.txt "${text}\n")
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME layering
             COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/check_layering.py ${PROJECT_SOURCE_DIR}
                     ${PROJECT_BINARY_DIR}/zul_modules.txt ${ZUL_INCLUDE_ROOTS})
  endif()
endfunction()

# The targets below `dir` and its subfolders.
function(zul_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    zul_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# After every target: writes zul_targets.txt, a line "<target>\t<file>" for
# each file a target owns (its sources, and a module's headers), and refuses
# the configuration when a C++ file of the project belongs to no target or
# to several (cmake/check_unbuilt.py). ZUL_UNCHECKED_FOLDERS names the
# folders whose targets this configuration leaves out; a preset that builds
# them checks them. The CTest test `unbuilt` checks again after files were
# added, and that CTest runs every test script.
function(zul_check_unbuilt)
  set(lines)
  get_property(module_lines GLOBAL PROPERTY ZUL_MODULE_LINES)
  foreach(line IN LISTS module_lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 name)
    list(GET fields 1 owned)
    string(REPLACE "," ";" owned "${owned}")
    foreach(path IN LISTS owned)
      list(APPEND lines "${name}\t${path}")
    endforeach()
  endforeach()
  zul_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    get_target_property(interface_sources ${target} INTERFACE_SOURCES)
    foreach(source IN LISTS sources interface_sources)
      if(source MATCHES "NOTFOUND$" OR source MATCHES "\\$<")
        continue()
      endif()
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${dir})
      file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${source})
      list(APPEND lines "${target}\t${path}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n" text)
  file(WRITE ${PROJECT_BINARY_DIR}/zul_targets.txt "${text}\n")
  # A C++ file added below these folders configures again at the next build,
  # which checks it.
  set(patterns)
  foreach(folder src platform shared tools tests bench)
    foreach(extension c cc cp cxx cpp c++ h hh hpp hxx h++ ipp inl tcc tpp ixx cppm)
      list(APPEND patterns ${PROJECT_SOURCE_DIR}/${folder}/*.${extension})
    endforeach()
  endforeach()
  file(GLOB_RECURSE ignored CONFIGURE_DEPENDS ${patterns})
  set(unchecked)
  foreach(folder IN LISTS ZUL_UNCHECKED_FOLDERS)
    list(APPEND unchecked --unchecked ${folder})
  endforeach()
  find_package(Python3 COMPONENTS Interpreter)
  if(NOT Python3_Interpreter_FOUND)
    message(STATUS "python3 not found: the files left out of the build are not checked")
    return()
  endif()
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/check_unbuilt.py ${PROJECT_SOURCE_DIR}
                          ${PROJECT_BINARY_DIR}/zul_targets.txt ${unchecked}
                  RESULT_VARIABLE status OUTPUT_VARIABLE problems ERROR_VARIABLE problems)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Code that this configuration does not build (cmake/check_unbuilt.py):\n${problems}")
  endif()
endfunction()
