# Profile-guided optimisation of the programs (GCC). A build of their own under pgo/ carries
# counters; scripts/pgo-train.sh plays it through a few visits; this build is then compiled
# with what those visits ran. GCC lays out the code a visit runs together, away from what it
# doesn't (the kernel maps a program's code 64 kB at a time, so scattered code costs memory
# and page faults), and arranges branches and inlining for the common case. Code no visit
# ran (the ws: line, QUILINST's own) is optimised as it would be without a profile.
#
# quilry_profiled(TARGET...): compiles the targets' sources with the profile, after it.
set(pgo_dir ${PROJECT_BINARY_DIR}/pgo)
set(pgo_profile ${pgo_dir}/profile)
set(pgo_stamp ${pgo_dir}/trained)

include(ExternalProject)
ExternalProject_Add(pgo_training
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${pgo_dir}/build
  STAMP_DIR ${pgo_dir}/steps
  TMP_DIR ${pgo_dir}/tmp
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
             -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
             -DQUILRY_PGO_TRAINING=${pgo_profile}
             -DQUILRY_PGO=OFF -DQUILRY_LTO=OFF -DQUILRY_TESTS=OFF -DQUILRY_BENCH=OFF
  # The same flags (a package build's hardening ones, say) and the same ws: line: the
  # profile must be of the same code, or the compiler refuses it.
  CMAKE_CACHE_ARGS -DCMAKE_CXX_FLAGS:STRING=${CMAKE_CXX_FLAGS}
                   -DCMAKE_EXE_LINKER_FLAGS:STRING=${CMAKE_EXE_LINKER_FLAGS}
                   -DQUILRY_WS_FONT:FILEPATH=${QUILRY_WS_FONT}
                   -DQUILRY_WS_FONT_LICENCE:FILEPATH=${QUILRY_WS_FONT_LICENCE}
                   -DWSLAY_INCLUDE:PATH=${WSLAY_INCLUDE} -DWSLAY_LIB:FILEPATH=${WSLAY_LIB}
                   -DNETTLE_INCLUDE:PATH=${NETTLE_INCLUDE} -DNETTLE_SHARED:FILEPATH=${NETTLE_SHARED}
  # The visits are part of the build step, whose product the stamp is: what is compiled
  # with the profile is then seen to be out of date in the same build.
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target quilry
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgo-train.sh <BINARY_DIR>/quilry ${pgo_profile}
                ${pgo_stamp}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${pgo_stamp}
  USES_TERMINAL_BUILD ON)

# What the folders found (the ws: line's parts above all) decides which code there is: when
# it changes, the build with counters is configured again, or its profile would be of other
# code. It finds for itself what it looks for on the machine (npm's xterm.js, say).
file(CONFIGURE OUTPUT ${pgo_dir}/configuration.txt CONTENT
     "QUILRY_WS=${QUILRY_WS}\nCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}\n")
ExternalProject_Add_StepDependencies(pgo_training configure ${pgo_dir}/configuration.txt)

function(quilry_profiled)
  foreach(target ${ARGN})
    add_dependencies(${target} pgo_training)
    target_compile_options(${target} PRIVATE -fprofile-use=${pgo_profile}
      -fprofile-prefix-path=${PROJECT_BINARY_DIR} -fprofile-partial-training -Wno-missing-profile)
    get_target_property(srcs ${target} SOURCES)
    foreach(src ${srcs})
      # Sources the build writes are named by their place in the build folder, which differs
      # between the two builds; their functions' profile is then taken as out of date.
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${src}" generated)
      if(generated)
        set_property(SOURCE ${src} TARGET_DIRECTORY ${target} APPEND PROPERTY
                     COMPILE_OPTIONS -Wno-coverage-mismatch)
      endif()
      set_property(SOURCE ${src} TARGET_DIRECTORY ${target} APPEND PROPERTY
                   OBJECT_DEPENDS ${pgo_stamp})
    endforeach()
  endforeach()
endfunction()
