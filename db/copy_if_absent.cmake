# Copies SRC to DST unless DST exists: a user's own file is never replaced.
if(NOT EXISTS "${DST}")
  file(COPY_FILE "${SRC}" "${DST}")
endif()
