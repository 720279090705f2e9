# cmake -DCORE=<source/core> -DQT_INCLUDES=<Qt Core's include folders, "|" between> -P
# CoreIncludes.cmake: fails when a file of the core includes a
# header of Qt other than Qt Core's, or one of SDL. The core builds without a window system;
# its target links Qt Core alone, but Qt's and SDL's include folders are shared with the others,
# so only this check would see such an include.
string(REPLACE "|" ";" QtFolders "${QT_INCLUDES}")
set(QtCoreFolder "")
foreach(Folder IN LISTS QtFolders)
  if(Folder MATCHES "/QtCore$")
    set(QtCoreFolder "${Folder}")
  endif()
endforeach()
if(NOT QtCoreFolder)
  message(FATAL_ERROR "No QtCore folder among ${QT_INCLUDES}")
endif()
file(GLOB Files "${CORE}/*.h" "${CORE}/*.cpp")
set(Found "")
foreach(File IN LISTS Files)
  file(STRINGS "${File}" Lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(Line IN LISTS Lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" Header "${Line}")
    if(Header MATCHES "^(core/|[a-z_0-9]+(\\.h)?$|sys/)")
      continue()   # the core's own, the standard library's and the system's
    endif()
    if(Header MATCHES "^QtCore/" OR (Header MATCHES "^Q[A-Za-z]+$" AND EXISTS "${QtCoreFolder}/${Header}"))
      continue()
    endif()
    list(APPEND Found "${File}: ${Header}")
  endforeach()
endforeach()
if(Found)
  list(JOIN Found "\n  " Text)
  message(FATAL_ERROR "The core includes what needs more than Qt Core:\n  ${Text}")
endif()
