# Debian's hardening flags (dpkg-buildflags with hardening=+all: fortified
# functions, the strong stack protector, format checks, read-only relocations
# bound at start-up) for the binaries the packages carry. The optimisation and
# debug flags stay the build type's, and no prefix maps are taken: the build
# folder's own paths are what the compiler cache shares between trees. Off for
# the sanitizer and fuzz builds and for Debug (fortification needs -O).
find_program(ZEP_DPKG_BUILDFLAGS dpkg-buildflags)
set(_zep_flags_default OFF)
if(ZEP_DPKG_BUILDFLAGS AND NOT ZEP_SANITIZE AND NOT ZEP_FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(_zep_flags_default ON)
endif()
option(ZEP_DEBIAN_FLAGS "Build with the hardening flags of dpkg-buildflags" ${_zep_flags_default})
if(ZEP_DEBIAN_FLAGS)
  if(NOT ZEP_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "ZEP_DEBIAN_FLAGS needs dpkg-buildflags (package dpkg-dev)")
  endif()
  function(_zep_buildflags name out)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all"
                            ${ZEP_DPKG_BUILDFLAGS} --get ${name}
                    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${name} failed")
    endif()
    separate_arguments(value UNIX_COMMAND "${value}")
    list(FILTER value EXCLUDE REGEX "^-g$|^-O[0-9s]?$|prefix-map=")
    set(${out} ${value} PARENT_SCOPE)
  endfunction()
  _zep_buildflags(CPPFLAGS cppflags)
  _zep_buildflags(CFLAGS cflags)
  _zep_buildflags(CXXFLAGS cxxflags)
  _zep_buildflags(LDFLAGS ldflags)
  add_compile_options(${cppflags} "$<$<COMPILE_LANGUAGE:C>:${cflags}>" "$<$<COMPILE_LANGUAGE:CXX>:${cxxflags}>")
  add_link_options(${ldflags})
  message(STATUS "Debian hardening flags: ${cppflags} ${cxxflags} ${ldflags}")
endif()
