# Every German text marked in the sources has its English in the catalogue: lupdate, run over the
# sources into a copy of translations/signalo_en.ts, finds no text the copy lacks.
#   cmake -DLUPDATE=... -DSOURCES=<src> -DCATALOGUE=<signalo_en.ts> -DWORK=<folder> -P CheckTranslations.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${CATALOGUE} ${WORK}/signalo_en.ts)
execute_process(COMMAND ${LUPDATE} -tr-function-alias QT_TRANSLATE_NOOP+=SG_TEXT -source-language de_DE
    -locations none -no-obsolete -silent -I ${SOURCES} ${SOURCES} -ts ${WORK}/signalo_en.ts
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed:\n${output}")
endif()
file(READ ${WORK}/signalo_en.ts catalogue)
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"unfinished\">" missing "${catalogue}")
if(missing)
  string(REPLACE ";" "\n" missing "${missing}")
  message(FATAL_ERROR "German texts without English (build update_translations and translate them):\n${missing}")
endif()
file(REMOVE_RECURSE ${WORK})
