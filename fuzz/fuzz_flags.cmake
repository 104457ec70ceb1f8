# Compiler settings of the fuzz build: every library the targets link is instrumented for
# coverage and built with AddressSanitizer and UndefinedBehaviorSanitizer.
set(KORVANA_FUZZ_MIN_CLANG 16)
# clang before 19 reports an older concepts level although 16 and later support what
# libstdc++'s <expected> needs, so the level is raised by hand there.
set(KORVANA_FUZZ_CONCEPTS_CLANG 19)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang"
   OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS KORVANA_FUZZ_MIN_CLANG)
  message(FATAL_ERROR "The fuzz build needs clang >= ${KORVANA_FUZZ_MIN_CLANG} "
                      "(for example -DCMAKE_CXX_COMPILER=clang++-16)")
endif()
set(KORVANA_TESTS OFF CACHE BOOL "" FORCE)
set(KORVANA_BENCHMARKS OFF CACHE BOOL "" FORCE)
add_compile_options(-g -O1 -fsanitize=fuzzer-no-link,address,undefined
                    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS KORVANA_FUZZ_CONCEPTS_CLANG)
  add_compile_options(-D__cpp_concepts=202002L -Wno-macro-redefined)
endif()
