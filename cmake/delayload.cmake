# System libraries that only a few actions use (FTP and the browsers' URL cache, the
# account list, DPAPI, the file dialogs, accessibility) are bound at their first call
# instead of when the program loads: under Wine every import is loaded, with its own
# imports, before the first line of ours runs, and these cost tens of milliseconds of
# every start for work most starts never do.
#
# vtl_delay_import(<var> <lib>...) sets <var> to the libraries to link in their place: a
# delay-import library made from the toolchain's own import library (every function it
# exports, so nothing has to be listed here), or the plain name where it cannot be made.
function(vtl_delay_import var)
  set(out)
  foreach(lib ${ARGN})
    set(target vtl_delay_${lib})
    if(NOT TARGET ${target})
      set(made FALSE)
      if(MINGW AND CMAKE_DLLTOOL AND CMAKE_NM)
        execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=lib${lib}.a
                        OUTPUT_VARIABLE implib OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE "${implib}" AND EXISTS "${implib}")
          set(dir ${CMAKE_BINARY_DIR}/delayload)
          file(MAKE_DIRECTORY ${dir})
          execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${implib}
                          OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_rc ERROR_QUIET)
          # Each function has a call stub (T) beside its import slot; data exports have
          # no stub and cannot be bound late, so they are left out.
          string(REGEX MATCHALL "[0-9a-fA-F]+ T [A-Za-z_][A-Za-z0-9_@]*" stubs "${symbols}")
          set(def "LIBRARY ${lib}.dll\nEXPORTS\n")
          foreach(s ${stubs})
            string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" name "${s}")
            string(APPEND def "${name}\n")
          endforeach()
          file(WRITE ${dir}/${lib}.def "${def}")
          execute_process(COMMAND ${CMAKE_DLLTOOL} -d ${dir}/${lib}.def -D ${lib}.dll
                                  -y ${dir}/libdelay_${lib}.a
                          RESULT_VARIABLE rc ERROR_QUIET)
          if(nm_rc EQUAL 0 AND rc EQUAL 0 AND stubs)
            add_library(${target} STATIC IMPORTED GLOBAL)
            set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${dir}/libdelay_${lib}.a)
            set(made TRUE)
          endif()
        endif()
      endif()
      if(NOT made)
        message(STATUS "${lib} is linked the usual way (no delay-import library could be made)")
        add_library(${target} INTERFACE IMPORTED GLOBAL)
        set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES ${lib})
      endif()
    endif()
    list(APPEND out ${target})
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()
