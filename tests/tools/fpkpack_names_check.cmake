# fpkpack given names that name no file: a shell's pattern that matched
# nothing (an empty or a missing Dat/) and a plain missing name are each
# said on their own line, with the too-long names, in one run that packs
# nothing and leaves no file behind; so is a folder, which Graph/* of a
# folder with one inside hands on. -DFPKPACK, -DWORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/Graph ${WORK}/Dat ${WORK}/Sound/old)
file(WRITE ${WORK}/Graph/title.png "png")
file(WRITE ${WORK}/Graph/thirteen.txtx "thirteen")
file(WRITE ${WORK}/Sound/ok.wav "wav")

set(pattern " (a pattern the shell matched to no file: is the folder empty or missing?)")
# The shell's way: sh passes Dat/* unexpanded when Dat/ is empty, and so
# when there is no Dat/ at all.
set(cases
    "empty Dat/|-o pack/dat.fpk -p Dat/ Dat/*|fpkpack: Dat/*: no such file${pattern}\n"
    "no Movie/|-o pack/movie.fpk -p Movie/ Movie/*.mpg|fpkpack: Movie/*.mpg: no such file${pattern}\n"
    "all at once|-o pack/grp.fpk -p Graph/ Graph/title.png Graph/nosuch.png Graph/thirteen.txtx Graph/x?.png|fpkpack: Graph/nosuch.png: no such file\nfpkpack: Graph/thirteen.txtx: entry names are 1 to 12 characters\nfpkpack: Graph/x?.png: no such file${pattern}\n"
    "a folder|-o pack/snd.fpk -p Sound/ Sound/*|fpkpack: Sound/old: a folder, not a file\n"
)
foreach(c ${cases})
  string(REPLACE "|" ";" c "${c}")
  list(GET c 0 why)
  list(GET c 1 args)
  list(GET c 2 expected)
  string(REPLACE "\\n" "\n" expected "${expected}")
  file(REMOVE_RECURSE ${WORK}/pack)
  file(MAKE_DIRECTORY ${WORK}/pack)
  execute_process(COMMAND sh -c "'${FPKPACK}' ${args}" WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(GLOB written RELATIVE ${WORK}/pack ${WORK}/pack/*)
  if(NOT status EQUAL 1 OR NOT err STREQUAL expected OR NOT out STREQUAL "" OR written)
    message(FATAL_ERROR "${why}: status ${status}, wrote [${written}], stderr:\n${err}\nexpected:\n${expected}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
