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

# orv_add_library(<name> SOURCES <files...> [DEPS <targets...>])
# The library's folder is its public include root; src/ is on the include path too,
# so headers are included as "platform/registry/Registry.h" or "Registry.h".
function(orv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets ${ARG_DEPS})
  target_precompile_headers(${name} REUSE_FROM orv_pch)
  # Dialog templates: #include "ui_<id>.h" finds resources/dialogs/<id>.ui.
  set_property(TARGET ${name} APPEND PROPERTY AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/resources/dialogs)
endfunction()

# orv_add_test(<name> LABEL unit|gui|web|net SOURCES <files...> [LIBS <targets...>] [RUN_SERIAL])
# Each test runs offscreen; tests/support gives it its own HOME and XDG folders.
function(orv_add_test name)
  cmake_parse_arguments(ARG "RUN_SERIAL" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orv_test_support Qt6::Test ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM orv_pch)
  set_property(TARGET ${name} APPEND PROPERTY AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/resources/dialogs)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORV_TEST_BINARY_DIR=${PROJECT_BINARY_DIR};ORV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(ARG_RUN_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
