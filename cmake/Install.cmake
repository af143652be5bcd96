# What `cmake --install` puts under the prefix besides the programs (tools/*) and the
# manual pages (doc/): the sample maps with their plain sources, and the README.
file(GLOB KORV_SAMPLE_MAPS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.ROM ${CMAKE_SOURCE_DIR}/examples/*.txt)
install(FILES ${KORV_SAMPLE_MAPS} DESTINATION ${CMAKE_INSTALL_DATADIR}/korvandel/examples)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
