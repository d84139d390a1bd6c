# Writes a test that fails when a constant of lumatap_rc.h has a value other
# than the layer's own header gives it (the two are kept apart because the
# resource compiler cannot read the C++ headers).
#   cmake -DRC_HEADER=… -DOUT=… -P rc_agreement.cmake
file(STRINGS ${RC_HEADER} lines REGEX "^#define [A-Z_][A-Z0-9_]* ")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^#define ([A-Z_][A-Z0-9_]*) " _ "${line}")
  list(APPEND names ${CMAKE_MATCH_1})
endforeach()
set(code "// Generated from lumatap_rc.h.\n#include \"rc_value.h\"\n#define RC_INVOKED 1\n#include \"lumatap_rc.h\"\n#undef RC_INVOKED\n")
foreach(name IN LISTS names)
  string(APPEND code "static const RcValue rc_${name} = rc_value(${name});\n")
endforeach()
foreach(name IN LISTS names)
  string(APPEND code "#undef ${name}\n")
endforeach()
foreach(header IN ITEMS windows/controls windows/dialog windows/listview windows/menu windows/message_box
                        windows/messages resources/resources base/types windows/window)
  string(APPEND code "#include \"${header}.h\"\n")
endforeach()
string(APPEND code "const std::vector<RcPair> kRcPairs = {\n")
foreach(name IN LISTS names)
  string(APPEND code "#ifdef ${name}\n    {\"${name}\", rc_${name}, rc_value(${name})},\n#endif\n")
endforeach()
string(APPEND code "};\n")
file(WRITE ${OUT}.new "${code}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
