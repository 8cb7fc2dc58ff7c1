# The layers of the house, checked on every build: each source file lies in a
# folder that belongs to a target, and includes only headers of its own folder
# or of the folders below it. Run as `cmake -DROOT=<source dir> -P`.
#
# Each entry: folder|the folders it may include from, separated by commas.
set(base       "foundation/base")
set(store      "${base},foundation/store")
set(data       "${store},foundation/data")
set(screen     "${base},foundation/screen")
set(terminal   "${screen},foundation/terminal")
set(host       "${store},foundation/host")
set(program    "${data},${screen},${host},foundation/program")
set(procedures "${program},family,editing,reports,utilities,interchange,charts")
set(web        "${data},${host},charts,web")
set(app        "${procedures},${terminal},web,app")

set(layers
  "foundation/base|${base}"
  "foundation/store|${store}"
  "foundation/data|${data}"
  "foundation/screen|${screen}"
  "foundation/terminal|${terminal}"
  "foundation/host|${host}"
  "foundation/program|${program}"
  "family|${procedures}"
  "editing|${procedures}"
  "reports|${procedures}"
  "utilities|${procedures}"
  "interchange|${procedures}"
  "charts|${procedures}"
  "web|${web}"
  "app|${app}"
  "tests|*"
  "bench|*")

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp" "${ROOT}/*.cc")
set(problems "")
foreach(src IN LISTS sources)
  if(src MATCHES "^(build|\\.git)" OR src MATCHES "/CMakeFiles/")
    continue()
  endif()
  get_filename_component(folder "${src}" DIRECTORY)
  set(allowed "")
  set(found FALSE)
  foreach(layer IN LISTS layers)
    string(REPLACE "|" ";" parts "${layer}")
    list(GET parts 0 dir)
    if(folder STREQUAL dir OR folder MATCHES "^${dir}/")
      list(GET parts 1 allowed)
      string(REPLACE "," ";" allowed "${allowed}")
      set(found TRUE)
      break()
    endif()
  endforeach()
  if(NOT found)
    string(APPEND problems "  ${src}: lies outside every target's folder\n")
    continue()
  endif()
  if(allowed STREQUAL "*")
    continue()
  endif()
  file(STRINGS "${ROOT}/${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
    get_filename_component(inc_dir "${inc}" DIRECTORY)
    set(ok FALSE)
    foreach(prefix IN LISTS allowed)
      if(inc_dir STREQUAL prefix)
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      string(APPEND problems "  ${src}: includes \"${inc}\", which its layer may not use\n")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "The layers are broken:\n${problems}")
endif()
