# The version block every binary of ours carries in its own ELF section; GetFileVersionInfoA
# reads it back. These are the one place of the version values.

set(TESS_VERSION_NUMBER "5.40.0.0")
# The interface version the program demands of the RIP library.
set(TESS_RIP_API_VERSION "1.6")
# Language and code page of the string table: U.S. English, code page 1252.
set(TESS_VERSION_TABLE "040904E4")
set(TESS_VERSION_VALUES
  "CompanyName=Velto"
  "ProductName=Tessaline"
  "InternalName=Tessaline"
  "FileDescription=Tessaline"
  "FileVersion=${TESS_VERSION_NUMBER}"
  "ProductVersion=${TESS_VERSION_NUMBER}"
  "LegalCopyright=Copyright (C) Velto"
  "LegalTrademarks=Tessaline is a trademark of Velto."
  "ContactInformation=Velto support"
)

# tess_embed_version(target [Name=Value...]): embeds the version block into an executable or
# shared library. Each Name=Value replaces the default value of that name or adds a new one,
# for example tess_embed_version(kelv3nt "ProductName=kelv3nt" "APIVersion=${TESS_RIP_API_VERSION}").
function(tess_embed_version target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
    # Objects of a static library would add their block to every binary that links them.
    message(FATAL_ERROR "tess_embed_version: ${target} is a ${type}; only binaries carry a version block")
  endif()
  set(values ${TESS_VERSION_VALUES})
  foreach(override IN LISTS ARGN)
    string(REGEX MATCH "^[^=]+" name "${override}")
    list(FILTER values EXCLUDE REGEX "^${name}=")
    list(APPEND values "${override}")
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_versionblock.c)
  add_custom_command(OUTPUT ${source}
    COMMAND versionblock ${source} ${TESS_VERSION_TABLE} ${values}
    DEPENDS versionblock ${PROJECT_SOURCE_DIR}/cmake/VersionBlock.cmake
    COMMENT "Version block of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()
