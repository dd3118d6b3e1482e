# A build narrowed by FENBA_SUBDIRS that leaves out a library a chosen
# subsystem links would fail only when it compiles or links, with a missing
# header or library; fenba_check_narrowed_links() says so when configuring.
# Outside libraries come as imported targets ("deps::gmp") or full paths, so
# a plain name that is no target of this build is a library of a subsystem
# left out.
include_guard(GLOBAL)

# Appends to the list variable `out` "<library>|<target>" for each link of the
# targets of `dir` and its folders below that this build does not make.
function(fenba_collect_missing_links dir out)
  set(found ${${out}})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(own ${target} LINK_LIBRARIES)
    get_target_property(passed ${target} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS own passed)
      if(item MATCHES "^[A-Za-z0-9_.+]+$" AND NOT item MATCHES "-NOTFOUND$" AND NOT TARGET ${item}
         AND NOT item IN_LIST CMAKE_DL_LIBS)
        list(APPEND found "${item}|${target}")
      endif()
    endforeach()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    fenba_collect_missing_links(${folder} found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(fenba_check_narrowed_links)
  if(NOT FENBA_SUBDIRS)
    return()
  endif()
  set(missing)
  fenba_collect_missing_links(${CMAKE_SOURCE_DIR} missing)
  if(NOT missing)
    return()
  endif()
  set(libraries ${missing})
  list(TRANSFORM libraries REPLACE "[|].*" "")
  list(REMOVE_DUPLICATES libraries)
  set(lines)
  foreach(library IN LISTS libraries)
    set(users ${missing})
    list(FILTER users INCLUDE REGEX "^${library}[|]")
    list(TRANSFORM users REPLACE "^[^|]*[|]" "")
    list(REMOVE_DUPLICATES users)
    list(JOIN users ", " names)
    list(APPEND lines "  ${library}, linked by ${names}")
  endforeach()
  list(JOIN lines "\n" text)
  list(JOIN FENBA_ALL_SUBDIRS " " all)
  message(WARNING "FENBA_SUBDIRS is \"${FENBA_SUBDIRS}\", which leaves out these libraries, so the build will fail:\n"
                  "${text}\n"
                  "Add the subsystems that build them to FENBA_SUBDIRS; the subsystems are: ${all}")
endfunction()
