# Runs cross-built Windows test programs under Wine: CTest and the test
# discovery start them through CMAKE_CROSSCOMPILING_EMULATOR. The Wine prefix
# lies in the build tree, so a build needs nothing set up beforehand; Wine
# takes TEMP from that prefix (C:\users\<user>\Temp), on its drive C. Wine
# spells Windows names on the Linux file system in the locale's character set,
# so the locale is UTF-8, as on the Linux side, whatever the caller's.
find_program(VORN_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(VORN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
      WINEPREFIX=${PROJECT_BINARY_DIR}/wine
      ${VORN_WINE})
else()
  message(WARNING "Wine not found: the Windows tests cannot run on this machine")
endif()
