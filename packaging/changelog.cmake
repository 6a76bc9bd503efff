# The packages' change log: packaging/changelog, the entries of every release
# so far, newest first. A package of a release the log has carries the log
# from that release down; a package of another release (cpack -D
# CPACK_DEBIAN_PACKAGE_RELEASE=N) gets an entry of its own on top, so that
# the log always names the package's version. Used at configure time and by
# cpack (cpack-project.cmake.in), which makes them for the release asked for.

# The seconds since 1970 of an entry's RFC 2822 date.
function(zep_changelog_epoch date out)
  execute_process(COMMAND date -u -d "${date}" +%s OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "changelog: not a date: ${date}")
  endif()
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

# The version of the newest entry.
function(zep_changelog_top source out)
  file(STRINGS ${source} first LIMIT_COUNT 1)
  if(NOT first MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\) ")
    message(FATAL_ERROR "changelog: ${source} does not begin with an entry")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# Writes <out> (gzip -9n) for package <pkg> of <version>; <epoch_out> gets the
# date of its newest entry, for the packages' time stamps.
function(zep_write_changelog source pkg version maintainer out epoch_out)
  file(READ ${source} text)
  string(REGEX REPLACE "\n\n+$" "\n" text "${text}")
  string(REGEX MATCHALL "\n -- [^\n]*  [^\n]+" trailers "${text}")
  string(FIND "${text}" "(${version}) " at)
  if(at GREATER -1)
    # From the line of that entry down.
    string(SUBSTRING "${text}" 0 ${at} before)
    string(FIND "${before}" "\n" nl REVERSE)
    math(EXPR start "${nl} + 1")
    if(nl EQUAL -1)
      set(start 0)
    endif()
    string(SUBSTRING "${text}" ${start} -1 body)
  else()
    # A release the log does not have: an entry of its own, a day after the newest.
    list(GET trailers 0 newest)
    string(REGEX REPLACE "^\n -- [^\n]*  " "" newestDate "${newest}")
    zep_changelog_epoch("${newestDate}" newestEpoch)
    math(EXPR epoch "${newestEpoch} + 86400")
    execute_process(COMMAND date -u -R -d "@${epoch}" OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(body "zep (${version}) bookworm; urgency=medium\n\n  * Rebuilt as ${version}.\n\n -- ${maintainer}  ${date}\n\n${text}")
  endif()
  # Each binary package's log is named after it.
  string(REGEX REPLACE "(^|\n)zep \\(" "\\1${pkg} (" body "${body}")
  string(REGEX MATCH "\n -- [^\n]*  ([^\n]+)" _ "${body}")
  zep_changelog_epoch("${CMAKE_MATCH_1}" epoch)
  get_filename_component(dir ${out} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  string(REGEX REPLACE "\\.gz$" "" plain ${out})
  file(WRITE ${plain} "${body}")
  execute_process(COMMAND gzip -9nf ${plain} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "changelog: gzip failed for ${plain}")
  endif()
  set(${epoch_out} ${epoch} PARENT_SCOPE)
endfunction()
