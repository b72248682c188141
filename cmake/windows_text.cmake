# A text file of the Windows zip, with CR LF line ends: INPUT as it stands,
# or, with GROFF given, the man page INPUT rendered by groff as plain UTF-8
# text for Windows (register W set: the pages' Linux sentences left out),
# without overstrikes or escape sequences for bold and underline. With BOM
# set, the text begins with a UTF-8 byte-order mark, without which an older
# Notepad takes UTF-8 for the ANSI code page and shows a dash as three
# characters.
#
#   cmake -DINPUT=FILE -DOUTPUT=FILE [-DGROFF=PROGRAM] [-DBOM=ON] -P windows_text.cmake
if(DEFINED GROFF)
  # -c: no SGR escape sequences; -b, -u, -o: no overstriking either.
  execute_process(COMMAND ${GROFF} -man -Tutf8 -rW1 -P-c -P-b -P-u -P-o ${INPUT}
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff fails on ${INPUT} (${status}): ${errors}")
  endif()
  string(ASCII 8 backspace)
  string(ASCII 27 escape)
  string(FIND "${text}" "${backspace}" overstrike)
  string(FIND "${text}" "${escape}" sequence)
  if(NOT overstrike EQUAL -1 OR NOT sequence EQUAL -1)
    message(FATAL_ERROR "groff left overstrikes or escape sequences in the text of ${INPUT}")
  endif()
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(BOM)
  string(ASCII 239 187 191 mark)
  string(PREPEND text "${mark}")
endif()
file(WRITE ${OUTPUT} "${text}")
