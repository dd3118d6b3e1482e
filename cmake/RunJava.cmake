# Runs a Java test program (JAVA, CLASSPATH, MAIN; PROPERTIES as
# name=value|name=value) and fails on its exit code or on any complaint of
# the JVM's JNI checker (-Xcheck:jni) about the native methods.
string(REPLACE "|" ";" properties "${PROPERTIES}")
set(java_args -Xcheck:jni)
foreach(p IN LISTS properties)
  list(APPEND java_args "-D${p}")
endforeach()
execute_process(
  COMMAND ${JAVA} ${java_args} -cp ${CLASSPATH} ${MAIN}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("${out}")
if(err)
  message("${err}")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Java test exited with ${rc}")
endif()
if(out MATCHES "in native method" OR err MATCHES "in native method")
  message(FATAL_ERROR "the JNI checker reported misuse of JNI")
endif()
