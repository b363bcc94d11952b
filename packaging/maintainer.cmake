# The Debian package's maintainer when none is configured: the builder's Debian identity
# (DEBFULLNAME and DEBEMAIL, as dch takes them), else git's user.name and user.email for
# the source tree, else the author of its last commit. Only "Name <user@host.domain>" is
# taken; empty when no candidate has that form.
set(DOVRA_MAINTAINER_PATTERN "^[^<>@]+ <[^<>@ ]+@[^<>@. ]+(\\.[^<>@. ]+)+>$")

function(dovra_git out)
  find_package(Git QUIET)
  set(${out} "" PARENT_SCOPE)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} ${ARGN} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(${out} "${text}" PARENT_SCOPE)
  endif()
endfunction()

function(dovra_default_maintainer out)
  set(candidates)
  if("$ENV{DEBEMAIL}" MATCHES "<")
    list(APPEND candidates "$ENV{DEBEMAIL}")
  else()
    list(APPEND candidates "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  endif()
  dovra_git(name config user.name)
  dovra_git(email config user.email)
  list(APPEND candidates "${name} <${email}>")
  dovra_git(author log -1 "--format=%an <%ae>")
  list(APPEND candidates "${author}")
  foreach(candidate IN LISTS candidates)
    if(candidate MATCHES "${DOVRA_MAINTAINER_PATTERN}")
      set(${out} "${candidate}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()
