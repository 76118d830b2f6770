# One place for the settings every target shares.
function(kelvo_apply_settings target)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

function(kelvo_add_library name)
  add_library(${name} STATIC ${ARGN})
  kelvo_apply_settings(${name})
endfunction()

function(kelvo_add_executable name)
  add_executable(${name} ${ARGN})
  kelvo_apply_settings(${name})
endfunction()
