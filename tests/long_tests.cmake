# Read by CTest once the discovered tests are defined. Running several tests at a time, CTest
# starts the tests of highest COST first; the long ones get a cost here so that none of them
# starts late and is left running alone at the end. (Once a run has been made in a build folder,
# CTest orders by the times it measured there instead.)
# Each entry: COST|pattern of the test names.
set(mg_long_tests
  "100|Script\\."                    # the scripted runs of the whole game
  "80|^RandomPlayer\\."               # the random player's runs of the whole game
  "50|^(OnlineScreens|RankedEntryScreen|OnlineReportTest)\\." # online screens waiting out a server
  "50|^(StartupEndToEnd|Dataset)\\." # the built game and the data tool as separate processes
)
get_cmake_property(mg_variables VARIABLES)
foreach(var IN LISTS mg_variables)
  if(NOT var MATCHES "^mg_tests_.*_TESTS$")
    continue()
  endif()
  foreach(test IN LISTS ${var})
    foreach(entry IN LISTS mg_long_tests)
      string(REGEX MATCH "^([0-9]+)\\|(.*)$" entry "${entry}")
      set(cost ${CMAKE_MATCH_1})
      if(test MATCHES "${CMAKE_MATCH_2}")
        set_tests_properties("${test}" PROPERTIES COST ${cost})
        break()
      endif()
    endforeach()
  endforeach()
endforeach()
