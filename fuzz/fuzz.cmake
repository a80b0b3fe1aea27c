# The libFuzzer targets: each links the core (from CORE_SOURCES) with the
# simulated DOS machine of the tests.
add_library(zodadudi_sim STATIC tests/sim/sim_platform.cc src/platform/shell_quote.cc)
target_include_directories(zodadudi_sim PUBLIC src tests)
target_link_libraries(zodadudi_sim PUBLIC zodadudi_core)

set(FUZZ_TARGETS match expand cmdline textfile path pass)
foreach(t ${FUZZ_TARGETS})
  add_executable(fuzz_${t} fuzz/fuzz_${t}.cc)
  target_include_directories(fuzz_${t} PRIVATE src tests ${CMAKE_SOURCE_DIR})
  # The core and the simulated machine refer to each other.
  target_link_libraries(fuzz_${t} PRIVATE -Wl,--start-group zodadudi_core zodadudi_sim -Wl,--end-group)
  target_link_options(fuzz_${t} PRIVATE -fsanitize=fuzzer)
endforeach()

add_executable(fuzz_installer fuzz/fuzz_installer.cc installer/settings.cc installer/keys.cc
  installer/block_file.cc src/base/short_string.cc)
target_include_directories(fuzz_installer PRIVATE src ${CMAKE_SOURCE_DIR})
target_link_libraries(fuzz_installer PRIVATE tomlplusplus::tomlplusplus)
target_link_options(fuzz_installer PRIVATE -fsanitize=fuzzer)

add_custom_target(fuzz_all)
foreach(t ${FUZZ_TARGETS} installer)
  add_dependencies(fuzz_all fuzz_${t})
endforeach()

# The match and the pass once more with the POSIX program's sizes.
add_library(zodadudi_sim_posix STATIC tests/sim/sim_platform.cc src/platform/shell_quote.cc)
target_include_directories(zodadudi_sim_posix PUBLIC src tests)
target_link_libraries(zodadudi_sim_posix PUBLIC zodadudi_core_posix)
foreach(t match pass)
  add_executable(fuzz_${t}_posix fuzz/fuzz_${t}.cc)
  target_include_directories(fuzz_${t}_posix PRIVATE src tests ${CMAKE_SOURCE_DIR})
  target_link_libraries(fuzz_${t}_posix PRIVATE
    -Wl,--start-group zodadudi_core_posix zodadudi_sim_posix -Wl,--end-group)
  target_link_options(fuzz_${t}_posix PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_all fuzz_${t}_posix)
endforeach()
