# A throwaway publisher key pair of this build tree: the test build of the
# updater carries its public half, the loopback site signs with the private
# half. Never the product's key, which comes only from UpdatePublicKey.
set(update_test_dir ${CMAKE_BINARY_DIR}/update-test)
set(update_test_key ${update_test_dir}/publisher-test.pem)
set(publish_script ${CMAKE_SOURCE_DIR}/scripts/publish-update.sh)
if(NOT EXISTS ${update_test_key})
  file(MAKE_DIRECTORY ${update_test_dir})
  execute_process(COMMAND bash ${publish_script} --new-key ${update_test_key}
    OUTPUT_QUIET RESULT_VARIABLE key_result)
  if(NOT key_result EQUAL 0)
    message(FATAL_ERROR "openssl could not make the update test key")
  endif()
endif()
execute_process(COMMAND bash ${publish_script} --public-key ${update_test_key}
  OUTPUT_VARIABLE update_test_public_key OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE key_result)
if(NOT key_result EQUAL 0 OR NOT update_test_public_key MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "cannot read the update test key: ${update_test_public_key}")
endif()
