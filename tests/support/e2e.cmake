# korvana_add_e2e_test(NAME <test> MODULE <unittest module> [TIMEOUT <seconds>]
#                      [ENVIRONMENT <VAR=value>...])
# Runs a Python unittest module of the calling folder as an integration test, with the e2e
# harness (tests/support) on PYTHONPATH. TIMEOUT defaults to 300 seconds.
#
# The interpreter is Debian's own, which has python3-gi and python3-dbus; a python3 found first
# on PATH (pyenv, venv) may lack them.
include_guard(GLOBAL)

find_program(KORVANA_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

function(korvana_add_e2e_test)
  cmake_parse_arguments(PARSE_ARGV 0 e2e "" "NAME;MODULE;TIMEOUT" "ENVIRONMENT")
  if(NOT e2e_NAME OR NOT e2e_MODULE)
    message(FATAL_ERROR "korvana_add_e2e_test needs NAME and MODULE")
  endif()
  if(NOT e2e_TIMEOUT)
    set(e2e_TIMEOUT 300)  # seconds: room for Xvfb, D-Bus and a window or two
  endif()
  # No bytecode: it would go beside the sources, outside the build tree.
  set(environment "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support" "PYTHONDONTWRITEBYTECODE=1"
                  ${e2e_ENVIRONMENT})
  add_test(NAME ${e2e_NAME}
           COMMAND ${KORVANA_PYTHON3} -m unittest -v ${e2e_MODULE}
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${e2e_NAME} PROPERTIES
    LABELS integration
    TIMEOUT ${e2e_TIMEOUT}
    ENVIRONMENT "${environment}")
endfunction()
