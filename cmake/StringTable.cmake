# cmake -DINPUT=strings.rc -DOUTPUT=table.c -P StringTable.cmake
#
# Compiles the STRINGTABLE blocks of a resource script into the program's string table
# (tess_string_table, platform/win32/win32_resources.h). A string line is an id, an optional
# comma and a quoted text; the text is a C string literal (C escapes, UTF-8), with "" also
# standing for a quote as in RC scripts. Lines starting with // are comments. An id given twice
# stops the build.
cmake_minimum_required(VERSION 3.25)
file(READ "${INPUT}" text)
# List handling would split at semicolons and brackets: hide them while the lines are split.
string(REPLACE ";" "@TESS_SEMICOLON@" text "${text}")
string(REPLACE "[" "@TESS_OPEN@" text "${text}")
string(REPLACE "]" "@TESS_CLOSE@" text "${text}")
string(REPLACE "\\\n" "@TESS_BACKSLASH@\n" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(body "")
set(ids "")
set(count 0)
set(inside FALSE)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^STRINGTABLE")
    set(inside TRUE)
  elseif(inside AND line MATCHES "^END$")
    set(inside FALSE)
  elseif(inside AND line MATCHES "^([0-9]+)[ \t]*,?[ \t]*\"(.*)\"$")
    set(id "${CMAKE_MATCH_1}")
    set(literal "${CMAKE_MATCH_2}")
    if("${id}" IN_LIST ids)
      message(FATAL_ERROR "${INPUT}: string ${id} is given twice")
    endif()
    list(APPEND ids "${id}")
    string(REPLACE "\"\"" "\\\"" literal "${literal}")
    string(APPEND body "    {${id}u, \"${literal}\"},\n")
    math(EXPR count "${count} + 1")
  elseif(inside AND NOT line STREQUAL "" AND NOT line MATCHES "^(//|BEGIN$)")
    message(FATAL_ERROR "${INPUT}: cannot read the string line: ${line}")
  endif()
endforeach()
string(REPLACE "@TESS_SEMICOLON@" ";" body "${body}")
string(REPLACE "@TESS_OPEN@" "[" body "${body}")
string(REPLACE "@TESS_CLOSE@" "]" body "${body}")
string(REPLACE "@TESS_BACKSLASH@" "\\" body "${body}")

set(out "/* Generated from ${INPUT} by cmake/StringTable.cmake: do not edit. */\n")
string(APPEND out "#include \"platform/win32/win32_resources.h\"\n\n")
string(APPEND out "const WIN32_STRING_RESOURCE tess_string_table[] = {\n${body}    {0u, 0}\n};\n")
string(APPEND out "const size_t tess_string_table_size = ${count};\n")
file(WRITE "${OUTPUT}" "${out}")
