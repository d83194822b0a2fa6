# Makes the distribution folder: cmake -DDIST=... -DINSTALL=... -DLORVEX=...
# -DUNINST=... -DLIBRARY=... -DLIBRARY_NAME=... -DHELP=... -DICON=... -P dist.cmake
file(REMOVE_RECURSE ${DIST})
file(MAKE_DIRECTORY ${DIST})
file(COPY_FILE ${INSTALL} ${DIST}/install)
file(COPY_FILE ${LORVEX} ${DIST}/lorvex)
file(COPY_FILE ${UNINST} ${DIST}/uninst)
file(COPY_FILE ${LIBRARY} ${DIST}/${LIBRARY_NAME})
file(COPY_FILE ${HELP}/t5as3r.html ${DIST}/t5as3r.html)
file(COPY_FILE ${HELP}/t5as3e.html ${DIST}/t5as3e.html)
file(COPY_FILE ${ICON} ${DIST}/lorvex.png)
# The build tree's library path gives way to the program's own folder.
file(RPATH_SET FILE ${DIST}/lorvex NEW_RPATH "$ORIGIN")
foreach(f install uninst ${LIBRARY_NAME})
  file(RPATH_REMOVE FILE ${DIST}/${f})
endforeach()
file(TOUCH ${STAMP})
