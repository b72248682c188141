# Runs cross-built Windows test programs under Wine: CTest and the test
# discovery start them through CMAKE_CROSSCOMPILING_EMULATOR. The Wine prefix
# lies in the build tree, so a build needs nothing set up beforehand; Wine
# takes TEMP from that prefix (C:\users\<user>\Temp), on its drive C.
find_program(VORN_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(VORN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= WINEPREFIX=${PROJECT_BINARY_DIR}/wine
      ${VORN_WINE})
else()
  message(WARNING "Wine not found: the Windows tests cannot run on this machine")
endif()
