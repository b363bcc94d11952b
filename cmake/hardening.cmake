# The distribution's hardening flags, as dpkg-buildflags gives them with every hardening
# feature on (fortify, stack protector, format checks, relro, bind-now; on newer releases
# stack clash and control-flow protection too). Only those are taken: the optimisation
# and debug flags stay the build type's. Each is checked against the compiler, so gcc
# and clang builds get what they understand.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

function(dovra_distribution_hardening_flags out)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    set(${out} -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security
               -Wl,-z,relro -Wl,-z,now PARENT_SCOPE)
    return()
  endif()
  set(flags)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(text UNIX_COMMAND "${text}")
    list(APPEND flags ${text})
  endforeach()
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

# Fortify's checked string and memory functions bypass AddressSanitizer's interceptors, so
# a sanitizer build (the ASan run, the fuzz targets) does without them; fortify also needs
# an optimised build, and warns without one. DOVRA_HARDENED (in the caller's scope) names
# what the program gets: relro, bindnow, stackprotector, fortify.
function(dovra_apply_hardening)
  set(hardened)
  dovra_distribution_hardening_flags(flags)
  set(sanitized OFF)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=" OR DOVRA_FUZZ)
    set(sanitized ON)
  endif()
  foreach(flag IN LISTS flags)
    string(MAKE_C_IDENTIFIER "DOVRA_HAS${flag}" supported)
    if(flag MATCHES "^-D_FORTIFY_SOURCE=")
      if(NOT sanitized)
        add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;${flag}>")
        if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
          list(APPEND hardened fortify)
        endif()
      endif()
    elseif(flag MATCHES "^-Wl,")
      check_linker_flag(CXX "${flag}" ${supported})
      if(${supported})
        add_link_options("${flag}")
        if(flag STREQUAL "-Wl,-z,relro")
          list(APPEND hardened relro)
        elseif(flag STREQUAL "-Wl,-z,now")
          list(APPEND hardened bindnow)
        endif()
      endif()
    elseif(flag MATCHES "^-(fstack-protector|fstack-clash-protection|fcf-protection|Wformat|Werror=format)")
      set(CMAKE_REQUIRED_FLAGS -Wformat)  # the format checks are taken only beside -Wformat
      check_cxx_compiler_flag("${flag}" ${supported})
      if(${supported})
        add_compile_options("${flag}")
        if(flag MATCHES "^-fstack-protector")
          list(APPEND hardened stackprotector)
        endif()
      endif()
    endif()
  endforeach()
  set(DOVRA_HARDENED ${hardened} PARENT_SCOPE)
endfunction()
