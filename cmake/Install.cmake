# cmake --install: the programs in bin/, the libraries they load and the report layout in
# lib/insignias/ (the programs' run path, and where the platform looks for layouts).
include(GNUInstallDirs)
# Installed stripped (about 4 MB instead of 95): the debug information stays in the build tree,
# whose files carry the same build ids. `cmake --install` strips as if given --strip.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
install(TARGETS insignias insignias-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS CInsCalc ZInsCalcBD platform framework
  LIBRARY DESTINATION lib/insignias
  RUNTIME DESTINATION lib/insignias)
install(FILES ${CMAKE_SOURCE_DIR}/library/RptErrores.layout.json DESTINATION lib/insignias)
