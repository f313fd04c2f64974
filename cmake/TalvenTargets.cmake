# Helpers that give every folder the same shape: one static library per
# folder under src/, one GoogleTest executable per folder under tests/.

# A sanitizer build instruments the folders whose tests .ci/run runs under it,
# with the test code and its harness. Every other folder (the windows and views
# those tests link) keeps the plain build's exact flags, so that the compiler
# cache hands back the plain pass's objects instead of compiling them twice
# more; their code goes unchecked, as it would in a build without it.
set(TALVEN_SANITIZED_FOLDERS platform core mixer engine analysis tlvd project formats import react stems live
    lift syscheck approval)
if(TALVEN_SANITIZE STREQUAL "address")
  add_link_options(-fsanitize=address,undefined)
elseif(TALVEN_SANITIZE STREQUAL "thread")
  add_link_options(-fsanitize=thread)
elseif(NOT TALVEN_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TALVEN_SANITIZE must be empty, address or thread")
endif()

# talven_sanitize(<target>): the instrumentation of a sanitizer build; nothing
# in a plain build.
function(talven_sanitize target)
  if(TALVEN_SANITIZE STREQUAL "address")
    # Under this instrumentation GCC's flow analysis reports values as maybe
    # uninitialised that are not (in Qt's functor slots and std::regex); the
    # plain build keeps the warning.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  elseif(TALVEN_SANITIZE STREQUAL "thread")
    # The sequence counters of the stream ring slots and the level taps order
    # their plain reads with fences, which this sanitizer does not model; GCC
    # says so at every use. Their atomics are still checked.
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer
                           $<$<CXX_COMPILER_ID:GNU>:-Wno-tsan>)
  endif()
endfunction()

add_compile_definitions(QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_KEYWORDS)

function(talven_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror=return-type)
  # GCC 12 at -O3 reports -Wrestrict and -Wmaybe-uninitialized inside the
  # std::string and std::vector code it has inlined, for copies that cannot
  # happen (fixed in GCC 13). The -O2 test build keeps both warnings on, so our
  # own code is still checked for them.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-restrict -Wno-maybe-uninitialized>)
  endif()
endfunction()

# With Ninja, CMake reruns a target's moc step only when a file it has already
# seen changes: a Q_OBJECT header that arrives later (a pull, a new file) joins
# the globbed sources but never reaches moc, and the link fails. When the list
# of sources differs from the last configure, the step's stamp is dropped so
# that it runs again.
function(talven_moc_follows_sources target)
  set(known "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  string(JOIN "\n" now ${ARGN})
  set(before "")
  if(EXISTS "${known}")
    file(READ "${known}" before)
  endif()
  if(NOT now STREQUAL before)
    file(WRITE "${known}" "${now}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()

# Each library and each test executable compiles as one unit (a unity build):
# most of a file's compile time goes to parsing and instantiating the same Qt,
# standard library, nlohmann/json and GoogleTest templates, which one unit does
# once. A whole target in one unit costs about a third of the same files in
# batches of eight, and a sixth of one object per file. (Precompiled headers
# were measured too: beside unity builds they cost more to build than they
# save.) TALVEN_UNITY=OFF compiles one object per file, which is the way to find
# a file that misses an include; TALVEN_UNITY_BATCH splits a target into units
# of that many files.
option(TALVEN_UNITY "Compile each library and test executable as one unit" ON)
set(TALVEN_UNITY_BATCH 0 CACHE STRING "Files per unit in a unity build (0: a whole target in one unit)")

# talven_unity(<target>)
function(talven_unity target)
  if(TALVEN_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TALVEN_UNITY_BATCH})
    # GCC takes a file of a batch for a header and then warns about a class with
    # a base in an anonymous namespace (a test fixture), which it accepts
    # silently in a file compiled on its own.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# talven_library(<folder> [DEPS libs...] [DSP])
# Builds src/<folder>/*.cpp into the static library talven_<folder>.
# DSP turns on -Wconversion for folders where sample arithmetic or file
# sizes and positions live.
function(talven_library folder)
  cmake_parse_arguments(ARG "DSP" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(talven_${folder} STATIC ${sources})
  talven_moc_follows_sources(talven_${folder} ${sources})
  target_include_directories(talven_${folder} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(talven_${folder} PUBLIC ${ARG_DEPS})
  talven_warnings(talven_${folder})
  talven_unity(talven_${folder})
  if(ARG_DSP)
    target_compile_options(talven_${folder} PRIVATE -Wconversion -Wno-sign-conversion)
  endif()
  if(folder IN_LIST TALVEN_SANITIZED_FOLDERS)
    talven_sanitize(talven_${folder})
    # Instrumented code at -O1: a quarter less compile time than -O2, and its
    # tests run as fast (measured on both sanitizers' tests).
    if(TALVEN_SANITIZE)
      target_compile_options(talven_${folder} PRIVATE -O1)
    endif()
  endif()
endfunction()

# talven_discover(<target> <include filter> <exclude filters> [PREFIX <p>] [LABELS <l>]
#                 [ENVIRONMENT <e>] [COST <c>])
# Registers the target's GoogleTest cases that match the include filter (all
# when empty) and none of the ;-list of exclude filters, with these properties.
function(talven_discover target include exclude)
  cmake_parse_arguments(ARG "RUN_SERIAL" "PREFIX;LABELS;ENVIRONMENT;COST;TIMEOUT" "" ${ARGN})
  list(REMOVE_ITEM exclude "")
  list(JOIN exclude ":" exclude)
  set(filter "${include}")
  if(exclude)
    set(filter "${filter}-${exclude}")
  elseif(NOT filter)
    set(filter "*")
  endif()
  set(properties LABELS ${ARG_LABELS})
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(ARG_COST)
    list(APPEND properties COST ${ARG_COST})
  endif()
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(ARG_RUN_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  # The cases are listed when the program links, so that the listing runs in
  # parallel with the rest of the build; listing them when ctest starts runs
  # every program one after another before the first case, at every ctest run
  # after a configure.
  gtest_discover_tests(${target} DISCOVERY_MODE POST_BUILD DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_PREFIX}"
                       TEST_FILTER "${filter}" PROPERTIES ${properties})
endfunction()

# talven_test(<folder> [DEPS libs...] [GL_TESTS <gtest filter>] [POINTER_TESTS <gtest filter>]
#             [SLOW_TESTS <gtest filter>]
#             [LONG_TESTS <gtest filter>] [LOCALE_PASS [LOCALE_SKIP <gtest filter>]])
# Builds tests/<folder>/*.cpp into test_<folder> and registers its cases with CTest
# under the label <folder>. Cases matching GL_TESTS draw with OpenGL on an X
# server: they are labelled <folder>-gl instead, and scripts/test.sh runs them under Xvfb.
# Cases matching POINTER_TESTS move the X server's one pointer (xdotool): they
# run in the same pass, but with no other case beside them, as a window another
# case shows over theirs would take their clicks.
# Cases matching SLOW_TESTS (large files, long runs) are labelled <folder>-slow:
# the whole run takes them, a run of chosen folders (scripts/test.sh <folder>)
# leaves them out; a run of one may take up to 900 s (a five-minute play and
# its set-up among them) where the others are stopped after scripts/test.sh's limit.
# Cases matching LONG_TESTS run far longer than the others (the more so under a
# sanitizer): they carry a high cost, so that ctest starts them first and a run
# does not end on one of them while the other cores idle.
# LOCALE_PASS registers the cases a second time ("de_DE.<case>") to run under a
# comma-decimal locale, for folders that write and read numbers in files and
# logs; LOCALE_SKIP leaves out cases that handle no text (pure signal maths).
function(talven_test folder)
  cmake_parse_arguments(ARG "LOCALE_PASS" "GL_TESTS;POINTER_TESTS;SLOW_TESTS;LONG_TESTS;LOCALE_SKIP" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(test_${folder} ${sources})
  talven_moc_follows_sources(test_${folder} ${sources})
  target_include_directories(test_${folder} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_${folder} PRIVATE ${ARG_DEPS} talven_testsupport GTest::gmock GTest::gtest)
  talven_warnings(test_${folder})
  talven_unity(test_${folder})
  # Test code is compiled without optimisation: the code under test keeps its
  # own flags, and optimising the test files' own code (GoogleTest's
  # assertions, the cases' lambdas) costs half again the compile time of the
  # unit for nothing the tests measure.
  target_compile_options(test_${folder} PRIVATE -O0)
  talven_sanitize(test_${folder})
  # Each pass registers a case once: cases matching GL_TESTS or SLOW_TESTS under
  # their own label, the others under the folder's.
  set(apart ${ARG_GL_TESTS} ${ARG_POINTER_TESTS} ${ARG_SLOW_TESTS} ${ARG_LONG_TESTS})
  talven_discover(test_${folder} "" "${apart}" LABELS ${folder})
  if(ARG_GL_TESTS)
    talven_discover(test_${folder} "${ARG_GL_TESTS}" "" LABELS ${folder}-gl)
  endif()
  if(ARG_POINTER_TESTS)
    talven_discover(test_${folder} "${ARG_POINTER_TESTS}" "" LABELS ${folder}-gl RUN_SERIAL)
  endif()
  if(ARG_SLOW_TESTS)
    talven_discover(test_${folder} "${ARG_SLOW_TESTS}" "" LABELS ${folder}-slow TIMEOUT 900)
  endif()
  if(ARG_LONG_TESTS)
    talven_discover(test_${folder} "${ARG_LONG_TESTS}" "" LABELS ${folder} COST 1000)
  endif()
  if(ARG_LOCALE_PASS)
    set(locale PREFIX de_DE. LABELS ${folder} ENVIRONMENT "LC_ALL=de_DE.UTF-8")
    talven_discover(test_${folder} "" "${ARG_LOCALE_SKIP};${ARG_LONG_TESTS}" ${locale})
    if(ARG_LONG_TESTS)
      talven_discover(test_${folder} "${ARG_LONG_TESTS}" "${ARG_LOCALE_SKIP}" ${locale} COST 1000)
    endif()
  endif()
endfunction()

# talven_x11_test(<name> LABEL <label> SCRIPT <script> [ARGS <args…>] [TIMEOUT <s>])
# A test whose script drives a program on a real X server: it runs on an X
# server of its own (scripts/with-xvfb.sh; the script brings its window
# manager). These tests hold one lock between them, so ctest runs them one at a
# time beside the other tests: each starts a whole program with a window manager.
# Their high cost makes ctest start them first: one after another they take
# minutes, which at the end of a run would leave the other cores idle.
function(talven_x11_test name)
  cmake_parse_arguments(ARG "" "LABEL;SCRIPT;TIMEOUT" "ARGS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/with-xvfb.sh bash ${ARG_SCRIPT} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} RESOURCE_LOCK x11-server
                                           COST 1000)
endfunction()
