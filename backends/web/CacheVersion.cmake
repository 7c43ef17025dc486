# Writes the service worker (IN to OUT) with its cache named after the hash of the files it
# keeps (FILES, separated by "|"), so that any change to them gives a new cache that replaces the old one.
set(hashes "")
string(REPLACE "|" ";" files "${FILES}")
foreach(file IN LISTS files)
  file(SHA256 ${file} hash)
  string(APPEND hashes ${hash})
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 version)
file(READ ${IN} text)
string(REPLACE "@CACHE_VERSION@" ${version} text "${text}")
file(WRITE ${OUT} "${text}")
