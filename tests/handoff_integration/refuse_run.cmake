# A test that fails and says why: cmake -DWHY=<text> -P refuse_run.cmake
message(FATAL_ERROR "${WHY}")
