# Where every program and file of the system lies once installed. Two
# components, each installed under a prefix of its own:
#
#   server       the shared server folder (ServerDir):
#                  KvClient, KvRemote          the client the loader copies to each workstation
#                  KvReports, KvDbUtil, KvReportExport, KvReportImport, KvDbPatch
#                  (+ masterdatabase.xml), KvMigrate, KvNewDatabase
#                  Configuration/KvConfig      started by the client, the scheduler and the server tools
#                  EmailTemplates/KvTemplates  started by the client
#                  Status/                     KvStatusConfig, KvStatusGen and the status root files
#                                              (field files, index columns, the standard theme)
#                  TipPublisher/               KvTipPublisher with its page templates
#                  KvScheduler/                the scheduler; KvScheduler/bin the job programs
#                  Installers/                 KvQuickUpdate, KvInstall, QNKV5Client_Install (installs
#                                              Installers/Workstation on a workstation), KvInstall.files
#                                              (the component's files, which KvInstall copies)
#   workstation  a workstation's local program folder (ClientDir): KvStart (which copies
#                KvClient and its data link from the server folder), KvScreenCapture,
#                KvScreenView, KvMailViewer, KvServerTools, KvRemote and the link servers.
#
#   cmake --install build --component server --prefix /srv/kelvaro
#   cmake --install build --component workstation --prefix /opt/kelvaro
#
# A program left out of a partial build (KV_ONLY) is left out here too.

# kv_install_programs(<component> <folder> <target>...)
function(kv_install_programs component folder)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      install(TARGETS ${target}
              RUNTIME DESTINATION ${folder} COMPONENT ${component} EXCLUDE_FROM_ALL
              LIBRARY DESTINATION ${folder} COMPONENT ${component} EXCLUDE_FROM_ALL)
    endif()
  endforeach()
endfunction()

kv_install_programs(server . KvClient KvRemote KvReports KvDbUtil KvReportExport KvReportImport KvDbPatch KvMigrate
                    KvNewDatabase)
kv_install_programs(server Configuration KvConfig)
kv_install_programs(server EmailTemplates KvTemplates)
kv_install_programs(server Status KvStatusConfig KvStatusGen)
kv_install_programs(server TipPublisher KvTipPublisher)
kv_install_programs(server KvScheduler KvScheduler)
kv_install_programs(server KvScheduler/bin KvPop3 KvMailImport KvMailSplit KvSendLimit KvSmtp KvCheckSent KvEscalate
                    KvJobError KvJobDone KvStatusGen)
kv_install_programs(server Installers KvQuickUpdate KvInstall)
kv_install_programs(workstation . KvStart KvScreenCapture KvScreenView KvMailViewer KvServerTools KvRemote KvLinkHost
                    KvGmxLink KvGmLink KvActLink)

# The version file the loader and the quick update compare (first line: the version).
if(TARGET KvClient)
  file(WRITE ${CMAKE_BINARY_DIR}/install/KvClient.version "${PROJECT_VERSION}.0\n")
  install(FILES ${CMAKE_BINARY_DIR}/install/KvClient.version DESTINATION . COMPONENT server EXCLUDE_FROM_ALL)
endif()
if(TARGET KvDbPatch)
  get_property(kv_install_masterdatabase GLOBAL PROPERTY KV_MASTERDATABASE_XML)
  install(FILES ${kv_install_masterdatabase} DESTINATION . COMPONENT server EXCLUDE_FROM_ALL)
endif()
if(TARGET KvStatusGen)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/status/kvstatusgen/root/ DESTINATION Status COMPONENT server EXCLUDE_FROM_ALL)
endif()
if(TARGET KvTipPublisher)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/authoring/tippublisher/files/ DESTINATION TipPublisher COMPONENT server
          EXCLUDE_FROM_ALL)
endif()
# The administrator's guide that KvInstall carries, where the configuration
# utility's Help button opens it.
if(TARGET KvInstall)
  install(FILES ${KV_INSTALL_PAYLOAD}/ADMINGUIDEPDF DESTINATION Documentation RENAME KVADMINGUIDE50.PDF COMPONENT server
          EXCLUDE_FROM_ALL)
endif()
# The workstation's programs once more in the server folder, with the script
# that installs them on a workstation (KvServerTools' "Install ... Client").
kv_install_programs(server Installers/Workstation KvStart KvScreenCapture KvScreenView KvMailViewer KvServerTools KvRemote
                    KvLinkHost KvGmxLink KvGmLink KvActLink)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/install/client/clientinstall.sh DESTINATION Installers
        RENAME QNKV5Client_Install COMPONENT server EXCLUDE_FROM_ALL)

# Last: the list of the server component's files (relative to the server
# folder) that KvInstall copies into the server folder the user chooses. It
# names what this install wrote, never the state a server folder gathers.
if(TARGET KvInstall)
  install(CODE [[
    # The files this install wrote, as prefix paths (without DESTDIR).
    set(kv_list_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    cmake_path(SET kv_prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
    set(kv_list_lines "")
    foreach(kv_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      cmake_path(SET kv_file NORMALIZE "${kv_file}")
      file(RELATIVE_PATH kv_relative "${kv_prefix}" "${kv_file}")
      if(NOT kv_relative MATCHES "^\\.\\./" AND NOT kv_relative STREQUAL "Installers/KvInstall.files")
        string(APPEND kv_list_lines "${kv_relative}\n")
      endif()
    endforeach()
    file(WRITE "${kv_list_root}/Installers/KvInstall.files" "${kv_list_lines}Installers/KvInstall.files\n")
    message(STATUS "Installing: ${kv_list_root}/Installers/KvInstall.files")
  ]] COMPONENT server EXCLUDE_FROM_ALL)
endif()
