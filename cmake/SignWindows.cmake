# Signs a Windows program or installer in place (Authenticode, with Debian's osslsigncode)
# when a certificate is given in the environment, and does nothing otherwise:
#   QUILLON_SIGN_PKCS12         the PKCS#12 file (.p12, .pfx) with the key and certificate
#   QUILLON_SIGN_PASSWORD_FILE  a file that holds its password, if it has one (read by
#                               osslsigncode: the password is never on a command line)
#   QUILLON_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamping service, if one is to be used
# As a script: cmake -DQUILLON_SIGN_FILE=<file> -P SignWindows.cmake (NSIS runs it on the
# installer and its uninstaller); included: quillon_sign(<file>).
function(quillon_sign file)
  if("$ENV{QUILLON_SIGN_PKCS12}" STREQUAL "")
    return()
  endif()
  find_program(QUILLON_OSSLSIGNCODE osslsigncode)
  if(NOT QUILLON_OSSLSIGNCODE)
    message(FATAL_ERROR "QUILLON_SIGN_PKCS12 is set, but osslsigncode is not installed")
  endif()
  set(args -pkcs12 "$ENV{QUILLON_SIGN_PKCS12}" -h sha256 -n Quillon)
  if(NOT "$ENV{QUILLON_SIGN_PASSWORD_FILE}" STREQUAL "")
    list(APPEND args -readpass "$ENV{QUILLON_SIGN_PASSWORD_FILE}")
  endif()
  if(NOT "$ENV{QUILLON_SIGN_TIMESTAMP_URL}" STREQUAL "")
    list(APPEND args -ts "$ENV{QUILLON_SIGN_TIMESTAMP_URL}")
  endif()
  file(REMOVE "${file}.signed")
  execute_process(COMMAND ${QUILLON_OSSLSIGNCODE} sign ${args} -in "${file}" -out "${file}.signed"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    file(REMOVE "${file}.signed")
    message(FATAL_ERROR "Signing ${file} failed:\n${out}")
  endif()
  file(RENAME "${file}.signed" "${file}")
  message(STATUS "Signed ${file}")
endfunction()

if(DEFINED QUILLON_SIGN_FILE)
  quillon_sign("${QUILLON_SIGN_FILE}")
endif()
