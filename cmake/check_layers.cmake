# The layers of the house, checked on every build: each source file lies in a
# folder that belongs to a target, and includes only headers of its own folder
# or of the folders below it. Run as `cmake -DROOT=<source dir> -P`.
cmake_policy(VERSION 3.20)

# Each entry: folder|the folders it may include from, separated by commas.
set(base       "foundation/base")
set(store      "${base},foundation/store")
set(data       "${store},foundation/data")
set(screen     "${base},foundation/screen")
set(terminal   "${screen},foundation/terminal")
set(host       "${store},foundation/host")
set(program    "${data},${screen},${host},foundation/program")
set(choose     "${program},choose")
set(editing    "${choose},editing")
set(reports    "${editing},reports")
set(utilities  "${reports},utilities")
set(interchange "${program},interchange")
set(charts     "${program},charts")
set(family     "${utilities},${interchange},${charts},family")
set(research   "${data},foundation/host,research")
set(web        "${data},${host},${charts},web")
set(app        "${family},${terminal},${research},${web},app")

set(layers
  "foundation/base|${base}"
  "foundation/store|${store}"
  "foundation/data|${data}"
  "foundation/screen|${screen}"
  "foundation/terminal|${terminal}"
  "foundation/host|${host}"
  "foundation/program|${program}"
  "choose|${choose}"
  "editing|${editing}"
  "reports|${reports}"
  "utilities|${utilities}"
  "interchange|${interchange}"
  "charts|${charts}"
  "family|${family}"
  "research|${research}"
  "web|${web}"
  "app|${app}"
  "tests|*"
  "bench|*")

# The first folder of every floor: what an include in <...> names when it is
# one of the tree's own headers.
set(tops "")
foreach(layer IN LISTS layers)
  string(REGEX REPLACE "[/|].*" "" top "${layer}")
  list(APPEND tops "${top}")
endforeach()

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
  # Both include forms: "..." always names a project header; <...> does when
  # its first folder is one of the floors', so <string> or <gtest/gtest.h>
  # pass while <foundation/data/database.h> is held to the same floors.
  file(STRINGS "${ROOT}/${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">].*" "\\1\\2" inc "${line}")
    string(SUBSTRING "${inc}" 0 1 form)
    string(SUBSTRING "${inc}" 1 -1 inc)
    get_filename_component(inc_dir "${inc}" DIRECTORY)
    if(form STREQUAL "<")
      string(REGEX REPLACE "/.*" "" top "${inc_dir}")
      if(NOT top IN_LIST tops)
        continue()
      endif()
      set(shown "<${inc}>")
    else()
      set(shown "\"${inc}\"")
    endif()
    set(ok FALSE)
    foreach(prefix IN LISTS allowed)
      if(inc_dir STREQUAL prefix)
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      string(APPEND problems "  ${src}: includes ${shown}, which its layer may not use\n")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "The layers are broken:\n${problems}")
endif()
