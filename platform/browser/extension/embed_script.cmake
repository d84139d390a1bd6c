# cmake -DIN=script.js -DOUT=script.inc -P embed_script.cmake
# Writes the script as one C++ raw string literal, to be #included where the
# literal belongs. OUT is rewritten only when it changes.
file(READ ${IN} text)
set(delimiter "SCRIPT")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw string's end )${delimiter}\"")
endif()
file(WRITE ${OUT}.new "R\"${delimiter}(${text})${delimiter}\"\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
