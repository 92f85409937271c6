# Helpers shared by every folder: one static library per src/ folder, tests registered with ctest.

set(ORV_PCH_HEADERS
  <QtCore/QByteArray> <QtCore/QDebug> <QtCore/QDir> <QtCore/QFile> <QtCore/QHash>
  <QtCore/QList> <QtCore/QMap> <QtCore/QObject> <QtCore/QString> <QtCore/QStringList>
  <QtCore/QVariant> <QtWidgets/QWidget> <memory> <string> <vector>)

# One precompiled header shared by every library and test keeps a full build quick on few cores.
file(WRITE ${PROJECT_BINARY_DIR}/orv_pch.cpp "// The shared precompiled header is built from this file.\n")
add_library(orv_pch STATIC ${PROJECT_BINARY_DIR}/orv_pch.cpp)
target_link_libraries(orv_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
target_precompile_headers(orv_pch PRIVATE ${ORV_PCH_HEADERS})

# orv_add_library(<name> SOURCES <files...> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# A library sees only its own folder and the folders of the libraries it links: each library's
# public include root holds just a link to its own folder (as "view/..." or "platform/os/..."),
# so an include of a folder it does not link fails at compile time. Files of the folder include
# each other by bare name. PRIVATE_DEPS are seen by the library alone, not by its users.
function(orv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  orv_include_root(${name} ${folder} root)
  target_include_directories(${name} PUBLIC ${root} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets orv_platform_types ${ARG_DEPS})
  target_precompile_headers(${name} REUSE_FROM orv_pch)
  # Dialog templates: #include "ui_<id>.h" finds resources/dialogs/<id>.ui.
  set_property(TARGET ${name} APPEND PROPERTY AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/resources/dialogs)
endfunction()

# orv_include_root(<name> <path under src> <out-var>): a folder of the build tree that holds only
# a link named <path> to src/<path>.
function(orv_include_root name path out)
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${path})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${path} ${root}/${path} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# The table of tests and their programs, written afresh by each configure (orv_register_test).
file(WRITE ${PROJECT_BINARY_DIR}/test-programs.txt "")

# The platform's basic types, seen by every library.
add_library(orv_platform_types INTERFACE)
orv_include_root(orv_platform_types platform/Win32Types.h types_root)
target_include_directories(orv_platform_types INTERFACE ${types_root})

# orv_add_test(<name> LABEL unit|gui|web|net SOURCES <files...> [LIBS <targets...>] [RUN_SERIAL])
# A test program of its own. Each test runs offscreen; tests/support gives it its own HOME and XDG
# folders.
function(orv_add_test name)
  cmake_parse_arguments(ARG "RUN_SERIAL" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  orv_test_program_setup(${name} ${ARG_LIBS})
  set(serial)
  if(ARG_RUN_SERIAL)
    set(serial RUN_SERIAL)
  endif()
  orv_register_test(${name} PROGRAM ${name} LABEL "${ARG_LABEL}" TIMEOUT "${ARG_TIMEOUT}" ${serial})
endfunction()

# orv_test_program_setup(<target> <libs...>): what every test program is built with.
function(orv_test_program_setup name)
  target_link_libraries(${name} PRIVATE orv_test_support ${ARGN})
  target_precompile_headers(${name} REUSE_FROM orv_test_pch)
  # A test includes its own moc output, so the generated collection of the others is all but
  # empty: loading the precompiled header would cost more than the file.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  # A test program needs no more optimisation than this: it keeps the compile of some two
  # hundred test files short on a small machine, a sixth shorter than -O1 (the code under test
  # keeps the build's level). The tests' precompiled header is made with the same level.
  target_compile_options(${name} PRIVATE -Og)
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  set_property(TARGET ${name} APPEND PROPERTY AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/resources/dialogs)
endfunction()

# orv_register_test(<name> PROGRAM <target> [ARGS <arguments...>] [LABEL <label>] [TIMEOUT <s>]
#                   [RUN_SERIAL]): the ctest entry of one test.
function(orv_register_test name)
  cmake_parse_arguments(ARG "RUN_SERIAL" "PROGRAM;LABEL;TIMEOUT" "ARGS;LABELS" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_PROGRAM} ${ARG_ARGS})
  set_property(GLOBAL PROPERTY ORV_TEST_PROGRAM_${name} ${ARG_PROGRAM})
  # scripts/test.sh --sanitize builds the programs of the tests it runs, found in this table.
  file(APPEND ${PROJECT_BINARY_DIR}/test-programs.txt "${name} ${ARG_PROGRAM}\n")
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(labels ${ARG_LABEL} ${ARG_LABELS})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORV_TEST_BINARY_DIR=${PROJECT_BINARY_DIR};ORV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(ARG_RUN_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
  # The longest tests start first (ORV_TEST_COSTS in tests/CMakeLists.txt).
  list(FIND ORV_TEST_COSTS ${name} at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET ORV_TEST_COSTS ${at} cost)
    set_tests_properties(${name} PROPERTIES COST ${cost})
  endif()
endfunction()

# orv_test_link_libraries(<test name> <targets...>): links more libraries into the program that
# holds the test (its folder's program, which the folder's other tests of its label share).
function(orv_test_link_libraries name)
  get_property(program GLOBAL PROPERTY ORV_TEST_PROGRAM_${name})
  if(NOT program)
    message(FATAL_ERROR "no test program holds ${name}")
  endif()
  target_link_libraries(${program} PRIVATE ${ARGN})
endfunction()

# orv_add_folder_tests(<prefix> LABEL <label> LIBS <targets...> [SOURCES <shared files...>]
#                      [UNIT|GUI|WEB|NET <stems...>] [LIFECYCLE <stems...>] [SERIAL <stems...>]
#                      [ALONE <stems...>] [EXCLUDE <stems...>] [TEST_PREFIX <prefix>]
#                      [PROGRAMS <out-var>])
# Every tst_*.cpp file of the folder is the test test_<prefix>_<stem> (or <TEST_PREFIX><stem>),
# a ctest entry of its own with its label, timeout and environment. The files of one label are
# linked into one program, tests_<prefix>_<label>, which runs the test its first argument names
# (ORV_TEST_MAIN registers the file's test object there), one test per process as before: one
# link and one moc pass per folder and label instead of one per file. The stems in UNIT, GUI, WEB
# or NET get that label instead of LABEL; LIFECYCLE adds the label lifecycle (run again under the
# sanitizers; its files get a program of their own, so that the sanitizer build compiles only
# them); SERIAL run alone. A file with its own main (a test that starts itself as a child) and
# the stems in ALONE (a program that must sit in a folder of its own) get a program of their own,
# named as the test. A file of a folder program keeps its file-scope helpers in an anonymous
# namespace: the program holds the folder's other test files too. PROGRAMS names every program made.
function(orv_add_folder_tests prefix)
  cmake_parse_arguments(ARG "" "LABEL;TEST_PREFIX;PROGRAMS"
    "LIBS;SOURCES;UNIT;GUI;WEB;NET;LIFECYCLE;SERIAL;ALONE;EXCLUDE" ${ARGN})
  if(NOT DEFINED ARG_TEST_PREFIX)
    set(ARG_TEST_PREFIX test_${prefix}_)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  set(programs)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    if(stem IN_LIST ARG_EXCLUDE)
      continue()
    endif()
    string(REGEX REPLACE "^tst_" "${ARG_TEST_PREFIX}" name ${stem})
    set(label ${ARG_LABEL})
    foreach(kind unit gui web net)
      string(TOUPPER ${kind} list)
      if(stem IN_LIST ARG_${list})
        set(label ${kind})
      endif()
    endforeach()
    set(options)
    if(stem IN_LIST ARG_SERIAL)
      list(APPEND options RUN_SERIAL)
    endif()
    set(group ${label})
    if(stem IN_LIST ARG_LIFECYCLE)
      list(APPEND options LABELS lifecycle)
      set(group ${label}_lifecycle)
    endif()
    file(STRINGS ${source} own_main REGEX "^int main\\(")
    if(own_main OR stem IN_LIST ARG_ALONE)
      add_executable(${name} ${source} ${ARG_SOURCES})
      orv_test_program_setup(${name} ${ARG_LIBS})
      orv_register_test(${name} PROGRAM ${name} LABEL ${label} ${options})
      list(APPEND programs ${name})
      continue()
    endif()
    set(program tests_${prefix}_${group})
    if(NOT program IN_LIST programs)
      list(APPEND programs ${program})
      add_executable(${program} ${PROJECT_SOURCE_DIR}/tests/support/main/FolderTestMain.cpp ${ARG_SOURCES})
      orv_test_program_setup(${program} ${ARG_LIBS})
      target_compile_definitions(${program} PRIVATE ORV_TEST_FOLDER_PROGRAM)
    endif()
    target_sources(${program} PRIVATE ${source})
    orv_register_test(${name} PROGRAM ${program} ARGS ${stem} LABEL ${label} ${options})
    # `scripts/build.sh --target <test>` builds the program that holds it.
    add_custom_target(${name})
    add_dependencies(${name} ${program})
  endforeach()
  if(ARG_PROGRAMS)
    set(${ARG_PROGRAMS} ${programs} PARENT_SCOPE)
  endif()
endfunction()

# orv_place_help_pages(<target>): the help pages of resources/help go into "FennickHelp" beside
# the target's executable, where the program looks for them.
file(GLOB ORV_HELP_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/help/*)
function(orv_place_help_pages target)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    set(dir ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  string(MD5 key "${dir}")
  set(helper orv_help_${key})
  if(NOT TARGET ${helper})
    set(stamp ${dir}/FennickHelp/.placed)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources/help ${dir}/FennickHelp
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${ORV_HELP_PAGES})
    add_custom_target(${helper} DEPENDS ${stamp})
  endif()
  add_dependencies(${target} ${helper})
endfunction()

# orv_quick_moc(<dir>): every target of <dir> and the folders below it runs moc through
# cmake/moc.sh.in, which leaves the compiler's own include folders out of moc's search.
get_target_property(ORV_MOC Qt6::moc LOCATION)
set(orv_moc_patterns)
foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  list(APPEND orv_moc_patterns "    -I'${dir}'")
endforeach()
list(JOIN orv_moc_patterns "|\\\n" ORV_MOC_DROPPED_INCLUDES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/moc.sh.in ${PROJECT_BINARY_DIR}/orv_moc.sh @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
function(orv_quick_moc dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${PROJECT_BINARY_DIR}/orv_moc.sh)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    orv_quick_moc(${subdir})
  endforeach()
endfunction()
