# Fails unless the Version field of the R package's DESCRIPTION is VERSION.
file(STRINGS ${DESCRIPTION} line REGEX "^Version:")
if(NOT line STREQUAL "Version: ${VERSION}")
  message(FATAL_ERROR "${DESCRIPTION} says '${line}', the project is ${VERSION}: run "
                      "bash scripts/prepare-r-package.sh")
endif()
