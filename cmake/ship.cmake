# What ships beside the programs: the two help files, compiled from our HTML topics under
# help/ with chmcmd (Debian's fp-utils), and the setup program made by makensis (Debian's
# nsis) from installer/Vantrel2.nsi. Both land in the installation folder.
find_program(VTL_CHMCMD chmcmd)
find_program(VTL_MAKENSIS makensis)
find_program(VTL_PYTHON python3)

set(VTL_HELP_FILES)
# vtl_help(<file.chm> <folder under help/>): each help's topics, contents and index, with
# the shared style sheet copied in beside them.
function(vtl_help chm folder)
  if(NOT VTL_CHMCMD)
    message(WARNING "chmcmd not found: ${chm} is not built (scripts/setup installs fp-utils)")
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/help/${folder}/*
       ${CMAKE_SOURCE_DIR}/help/common/*)
  set(stage ${CMAKE_BINARY_DIR}/help/${folder})
  get_filename_component(project ${chm} NAME_WE)
  add_custom_command(OUTPUT ${VTL_DIST_DIR}/${chm}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/help/${folder} ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/help/common/style.css ${stage}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${VTL_CHMCMD} ${project}.hhp
            > ${CMAKE_BINARY_DIR}/help/${project}.log
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VTL_DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${stage}/${chm} ${VTL_DIST_DIR}/${chm}
    DEPENDS ${sources}
    COMMENT "Compiling ${chm}")
  set(VTL_HELP_FILES ${VTL_HELP_FILES} ${VTL_DIST_DIR}/${chm} PARENT_SCOPE)
endfunction()
vtl_help(Help.chm main)
vtl_help(Vantrel.chm scheduler)
add_custom_target(help_files ALL DEPENDS ${VTL_HELP_FILES})

if(VTL_MAKENSIS AND VTL_PYTHON AND VTL_CHMCMD)
  file(GLOB_RECURSE payload CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/installation/*)
  set(lists ${CMAKE_BINARY_DIR}/installer)
  set(setup ${VTL_DIST_DIR}/Vantrel2-Setup.exe)
  add_custom_command(OUTPUT ${setup}
    COMMAND ${VTL_PYTHON} ${CMAKE_SOURCE_DIR}/installer/payload_list.py ${lists}
            ${CMAKE_SOURCE_DIR}/installation $<TARGET_FILE:vtl> $<TARGET_FILE:vtlsched>
            $<TARGET_FILE:pwrdn> ${VTL_HELP_FILES}
    COMMAND ${VTL_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DOUTFILE=${setup}
            -DICON=${CMAKE_SOURCE_DIR}/src/app/res/vtl.ico -DLISTS=${lists}
            ${CMAKE_SOURCE_DIR}/installer/Vantrel2.nsi
    DEPENDS ${payload} ${VTL_HELP_FILES} vtl vtlsched pwrdn
            ${CMAKE_SOURCE_DIR}/installer/Vantrel2.nsi ${CMAKE_SOURCE_DIR}/installer/payload_list.py
            ${CMAKE_SOURCE_DIR}/src/app/res/vtl.ico
    COMMENT "Making ${setup}")
  add_custom_target(setup ALL DEPENDS ${setup})
else()
  message(WARNING "makensis, python3 or chmcmd not found: no setup program (scripts/setup installs them)")
endif()
