# The secret store's test: once under a private session bus with an unlocked
# keyring (with_keyring.sh), once with no bus to reach at all.
add_executable(secret_store_tests ${CMAKE_CURRENT_LIST_DIR}/secret_store_test.cpp)
target_link_libraries(secret_store_tests PRIVATE tarnvik_secret_store GTest::gtest_main)

add_test(NAME secret_store_keyring
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/with_keyring.sh $<TARGET_FILE:secret_store_tests>
                 --gtest_filter=SecretStoreKeyring*)
add_test(NAME secret_store_unreachable COMMAND $<TARGET_FILE:secret_store_tests> --gtest_filter=SecretStoreUnreachable*)
set_tests_properties(secret_store_keyring secret_store_unreachable PROPERTIES LABELS shell TIMEOUT 120)
set_tests_properties(secret_store_unreachable PROPERTIES ENVIRONMENT "TARNVIK_TEST_NO_BUS=1")
