# Run by cpack on the staged tree before it packs (CPACK_PRE_BUILD_SCRIPTS).
#
# The modes Debian installs with, whatever the umask of the build: cpack and
# cmake --install create directories through the umask, so a build under
# umask 077 would otherwise ship directories that only root can enter.
set(vigilon_exec OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(vigilon_plain OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(GLOB_RECURSE vigilon_entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry IN LISTS vigilon_entries)
  if(IS_SYMLINK "${entry}")
    continue()
  elseif(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" PERMISSIONS ${vigilon_exec})
  else()
    # A program stays a program: an execute bit says which.
    execute_process(COMMAND test -x "${entry}" RESULT_VARIABLE not_executable)
    if(not_executable EQUAL 0)
      file(CHMOD "${entry}" PERMISSIONS ${vigilon_exec})
    else()
      file(CHMOD "${entry}" PERMISSIONS ${vigilon_plain})
    endif()
  endif()
endforeach()

# The package's lintian overrides, in the package only (cmake --install has
# no use for them).
set(vigilon_overrides "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
file(MAKE_DIRECTORY "${vigilon_overrides}")
file(CHMOD "${vigilon_overrides}/.." "${vigilon_overrides}" PERMISSIONS ${vigilon_exec})
file(READ "${CPACK_VIGILON_LINTIAN_OVERRIDES}" vigilon_text)
file(WRITE "${vigilon_overrides}/${CPACK_PACKAGE_NAME}" "${vigilon_text}")
file(CHMOD "${vigilon_overrides}/${CPACK_PACKAGE_NAME}" PERMISSIONS ${vigilon_plain})
