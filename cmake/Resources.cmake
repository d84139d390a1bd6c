# Resources of our programs and libraries, written as .rc files.
#
# lumatap_add_resources(TARGET rcfile [INCLUDE_DIRS dir...] [DEPENDS file...])
#
#   Compiles rcfile (relative to the current source folder) with the
#   cross resource compiler into a .res file and links the .res bytes into
#   TARGET (an executable or shared library) as the ELF section ".rsrc", which
#   the layer's resource functions read from the module's file. A target may
#   take several .rc files; their sections are joined and read as one.
#
#   - The host preprocessor runs with no system include path at all: .rc files
#     include only "lumatap_rc.h" (platform/windows/rc, always on the path) and
#     headers in INCLUDE_DIRS. RC_INVOKED is defined.
#   - Files named by resource statements (HTML, ICON, raw data) are looked up
#     relative to the .rc file's folder, then in INCLUDE_DIRS. List them in
#     DEPENDS so that editing them rebuilds the resources; included headers
#     are tracked automatically.
#   - The .res file's path is kept in the target property LUMATAP_RES_FILES.
#
# Text encoding rule for .rc authors: write .rc files in UTF-8 without a byte
# order mark. The compiler runs with code page 65001, so the bytes of every
# narrow string ("Grüße", "日本語") are read as UTF-8 and stored as UTF-16,
# whatever the string's LANGUAGE. Do not use "#pragma code_page" with any other
# page: it would change how the rest of the file's bytes are read. Never write
# non-ASCII text as a wide string (L"Grüße"): the compiler stores each byte of
# it as a sign-extended unit, not the character. Plain ASCII needs no care.
#
# String tables: the language is chosen per block of 16 ids (id / 16), not per
# string. A string left untranslated in a block that holds translated ones must
# be repeated in that language's STRINGTABLE, or that language has no copy.

find_program(LUMATAP_WINDRES x86_64-w64-mingw32-windres REQUIRED)
find_program(LUMATAP_RC_CPP cpp REQUIRED)
set(LUMATAP_RC_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR}/../platform/windows/rc)
cmake_path(NORMAL_PATH LUMATAP_RC_INCLUDE_DIR)

function(lumatap_add_resources target rcfile)
  cmake_parse_arguments(R "" "" "INCLUDE_DIRS;DEPENDS" ${ARGN})
  cmake_path(ABSOLUTE_PATH rcfile BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE rc)
  cmake_path(GET rc PARENT_PATH rc_dir)
  cmake_path(GET rc STEM rc_stem)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.rsrc)
  set(res ${out_dir}/${rc_stem}.res)
  set(dep ${out_dir}/${rc_stem}.res.d)
  set(embed ${out_dir}/${rc_stem}_rsrc.c)
  file(MAKE_DIRECTORY ${out_dir})

  set(includes -I${LUMATAP_RC_INCLUDE_DIR})
  set(depends)
  foreach(dir IN LISTS R_INCLUDE_DIRS)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND includes -I${dir})
  endforeach()
  foreach(file IN LISTS R_DEPENDS)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND depends ${file})
  endforeach()

  # The preprocessor gets its include path only from us (-nostdinc), and
  # writes the headers it read into a depfile for incremental builds.
  add_custom_command(OUTPUT ${res}
    COMMAND ${LUMATAP_WINDRES}
      --preprocessor=${LUMATAP_RC_CPP}
      --preprocessor-arg=-nostdinc
      --preprocessor-arg=-DRC_INVOKED
      --preprocessor-arg=-MD --preprocessor-arg=-MF --preprocessor-arg=${dep}
      --preprocessor-arg=-MT --preprocessor-arg=${res}
      -c 65001 ${includes} -O res -i ${rc} -o ${res}
    MAIN_DEPENDENCY ${rc}
    DEPENDS ${depends}
    DEPFILE ${dep}
    WORKING_DIRECTORY ${rc_dir}
    COMMENT "Compiling resources ${rcfile} for ${target}"
    VERBATIM)

  # SHF_GNU_RETAIN ("R") keeps the section through --gc-sections and strip;
  # it is not loaded into memory, only read from the file.
  if(res MATCHES "[\"\\\\]")
    message(FATAL_ERROR "lumatap_add_resources: build path must not hold quotes or backslashes: ${res}")
  endif()
  set(LUMATAP_RES_PATH ${res})
  file(CONFIGURE OUTPUT ${embed} @ONLY CONTENT [=[
/* Generated: the compiled resources as the .rsrc section. */
__asm__(".pushsection .rsrc,\"R\",@progbits\n.p2align 2\n.incbin \"@LUMATAP_RES_PATH@\"\n.popsection\n");
]=])
  set_source_files_properties(${embed} PROPERTIES OBJECT_DEPENDS ${res} LANGUAGE C)
  target_sources(${target} PRIVATE ${embed})
  set_property(TARGET ${target} APPEND PROPERTY LUMATAP_RES_FILES ${res})
endfunction()
