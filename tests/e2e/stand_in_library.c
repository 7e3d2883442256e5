// A library that stands in for one the program opens on demand, under that library's file name,
// without any of its functions.
int orx_stand_in_library(void) { return 0; }
